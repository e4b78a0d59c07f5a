#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "common/result.h"
#include "platform/browser.h"
#include "platform/window.h"

namespace brindova::platform::webview2 {

// WebView2Loader.dll, loaded once on first use from the program's folder or
// the system folder, never from the current folder.
class Loader {
public:
    Loader() = default;
    Loader(const Loader&) = delete;
    Loader& operator=(const Loader&) = delete;
    // The module stays loaded for the rest of the process.
    Status load();
    FARPROC create_environment() const { return create_environment_; }

private:
    FARPROC create_environment_ = nullptr;
};

// A profile: the user-data folder of one WebView2 environment.
Result<std::unique_ptr<BrowserContext>> create_context(const std::filesystem::path& profile_dir);

struct CreationLimits {
    // How long the runtime may take over one step of the creation (the
    // environment, the controller, a script's registration) before the
    // creation counts as failed. A runtime being installed or updated, or
    // held by an antivirus, may never answer at all.
    std::chrono::milliseconds answer_time{30'000};
};

// Starts creating the environment, the host window inside `parent` and the
// controller, and returns at once: the browser is usable from the start and
// applies what it was told once the runtime has made it. A refusal, a failed
// step or a runtime that does not answer in time shows in start_failure(),
// and a frame is requested so the shell sees it.
Result<std::unique_ptr<Browser>> create_browser(Loader& loader, BrowserContext& context, Window& parent,
                                                BrowserSetup setup, CreationLimits limits = {});

}  // namespace brindova::platform::webview2
