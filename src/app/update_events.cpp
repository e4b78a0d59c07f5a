// The event loop's user events: worker reports and the wake-ups that come
// with web-view events.

#include <string>
#include <utility>
#include <variant>

#include "app/app.h"
#include "app/window_title.h"

namespace brindova {

void App::user_wake(platform::ActiveEventLoop& loop) {
    while (!loop_ending_) {
        std::optional<AppEvent> event = event_proxy.take();
        if (!event) break;
        handle_app_event(loop, std::move(*event));
    }
}

void App::handle_app_event(platform::ActiveEventLoop& loop, AppEvent event) {
    if (auto* found = std::get_if<app_event::UpdateAvailable>(&event)) {
        if (window) window->set_title(window_title_with_update(found->release.version));
        update_status = update_status::Available{std::move(found->release)};
        request_redraw();
    } else if (std::holds_alternative<app_event::UpToDate>(event)) {
        update_status = update_status::UpToDate{};
        request_redraw();
    } else if (auto* check_failed = std::get_if<app_event::UpdateCheckFailed>(&event)) {
        update_status = update_status::Failed{std::move(check_failed->message)};
        request_redraw();
    } else if (std::holds_alternative<app_event::UpdateInstallStarted>(event)) {
        // The apply script waits for this process to end before it replaces
        // the executable.
        config.save();
        end_loop(loop);
    } else if (auto* install_failed = std::get_if<app_event::UpdateInstallFailed>(&event)) {
        update_status = update_status::Failed{std::move(install_failed->message)};
        request_redraw();
    }
    // WebView: the copy on the web-view channel is the one applied; this one
    // only woke the loop. CountHeldBack: the about-to-wait that follows
    // finds when the count is due.
}

}  // namespace brindova
