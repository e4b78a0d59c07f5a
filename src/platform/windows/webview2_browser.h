#pragma once

#include <windows.h>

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

// Creates the environment, the host window inside `parent` and the
// controller, waiting for WebView2 while the thread's messages go on being
// dispatched.
Result<std::unique_ptr<Browser>> create_browser(Loader& loader, BrowserContext& context, Window& parent,
                                                BrowserSetup setup);

}  // namespace brindova::platform::webview2
