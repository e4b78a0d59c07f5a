#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/browser.h"
#include "webview_manager/browser_call_log.h"
#include "webview_manager/slot_recovery.h"
#include "shell_types/slot_layout.h"

namespace brindova {

// How many frames in a row place a slot's browser again after it was shown
// or the layout was reset: a browser that was hidden can ignore the first.
inline constexpr std::uint8_t PLACE_REFRESH_FRAMES = 2;

enum class PerfMode : std::uint8_t { Hidden = 0, GridEco = 1, Full = 2 };

// One slot's browser and what was last applied to it.
struct WebViewSlot {
    std::optional<double> applied_zoom;
    std::string url;
    std::unique_ptr<platform::Browser> webview;
    std::unique_ptr<platform::BrowserContext> web_context;
    std::optional<LogicalRect> applied_bounds;
    PerfMode perf_mode_sent = PerfMode::Hidden;  // meaningful only while eco_sent is set
    // What was last applied, or nothing yet, so the first frame after a
    // creation or a reset always applies.
    std::optional<bool> eco_sent;
    bool credentials_sent = false;
    bool loading = false;
    // The address of the top-level document that committed last (none
    // before the first commit); saved logins go only to its origin, never to
    // the provisional or redirected address in `url`.
    std::optional<std::string> document_url;
    // A navigation started since that commit and has neither committed nor
    // ended: the document may be replaced at any moment.
    bool leaving = false;
    std::optional<bool> visible;
    std::optional<bool> muted_applied;
    std::uint8_t bounds_refresh = 0;
    // Kept when the browser is released: a browser made again that fails the
    // same way has nothing new to say.
    BrowserFailureLog failures_logged;
    // Failed creations and ended processes: when to try again, and what the
    // player is shown meanwhile.
    SlotRecovery recovery;
};

}  // namespace brindova
