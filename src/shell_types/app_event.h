#pragma once

#include <string>
#include <variant>

#include "platform/event_loop_proxy.h"
#include "updater/release_info.h"
#include "shell_types/webview_event.h"

namespace brindova {

namespace app_event {
struct WebView {
    WebViewEvent event;
};
struct UpdateAvailable {
    ReleaseInfo release;
};
struct UpToDate {};
struct UpdateCheckFailed {
    std::string message;
};
struct UpdateInstallStarted {};
struct UpdateInstallFailed {
    std::string message;
};
// A log of the slots began to hold back a count of repeated failures: the
// loop chooses its sleep anew, so that it wakes when the count is due.
struct CountHeldBack {};
}  // namespace app_event

// The event loop's user event.
using AppEvent = std::variant<app_event::WebView, app_event::UpdateAvailable, app_event::UpToDate,
                              app_event::UpdateCheckFailed, app_event::UpdateInstallStarted,
                              app_event::UpdateInstallFailed, app_event::CountHeldBack>;

using AppEventProxy = platform::EventLoopProxy<AppEvent>;

}  // namespace brindova
