#pragma once

#include <filesystem>
#include <memory>

#include "common/result.h"
#include "platform/browser.h"
#include "platform/linux/webkit_engine_policy.h"
#include "platform/window.h"

namespace brindova::platform::linux_gtk {

// A profile: its own website data manager with data, cache and persistent
// cookies under `profile_dir`, and its own web context.
Result<std::unique_ptr<BrowserContext>> create_webkit_context(const std::filesystem::path& profile_dir,
                                                              const WebEnginePolicy& policy);

// A WebKitWebView placed over the main window. It stays unmapped until its
// first document commits: a view mapped earlier stalls the GUI thread.
Result<std::unique_ptr<Browser>> create_webkit_browser(BrowserContext& context, Window& parent,
                                                       BrowserSetup setup,
                                                       const WebEnginePolicy& policy);

}  // namespace brindova::platform::linux_gtk
