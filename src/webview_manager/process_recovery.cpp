// Bringing a slot back after a process of its browser ended: games run for
// hours, and a page process that runs out of memory is a normal event.

#include <iostream>
#include <string>

#include "common/earlier.h"
#include "common/printable_text.h"
#include "webview_manager/webview_manager.h"

namespace brindova {
namespace {

std::string what_ended(platform::ProcessFailureKind kind, std::uint64_t slot_id) {
    return kind == platform::ProcessFailureKind::PageProcess
               ? "O processo da página da janela " + std::to_string(slot_id)
               : "O navegador da janela " + std::to_string(slot_id);
}

}  // namespace

bool WebViewManager::recover_from_process_failure(const webview_event::ProcessFailed& failure,
                                                  const SlotConfig& settings) {
    if (failure.slot >= SLOT_COUNT || !slots[failure.slot].webview) return false;
    WebViewSlot& record = slots[failure.slot];
    const SteadyTime now = clock();
    const std::string reason = printable_text(failure.reason);
    const std::string ended = what_ended(failure.kind, settings.id) + " terminou (" + reason + ")";

    const bool page_process = failure.kind == platform::ProcessFailureKind::PageProcess;
    const std::chrono::milliseconds wait = record.recovery.process_failed(now, !page_process);
    if (wait.count() > 0) {
        std::cerr << ended << " logo depois de voltar; nova tentativa em " << wait.count() / 1000 << " s\n";
        record.recovery.failure = "A janela " + std::to_string(settings.id) +
                                  " parou várias vezes seguidas (" + reason + "); tentando de novo.";
        release_slot_webview(failure.slot);
        return true;
    }
    if (page_process) {
        std::cerr << ended << "; recarregando a página\n";
        // The document that got the scripts is gone: nothing is pushed until
        // the reloaded one commits, and then both scripts go again.
        record.leaving = true;
        record.eco_sent = std::nullopt;
        record.credentials_sent = false;
        const Status reloaded = record.webview->reload();
        if (reloaded) {
            record.recovery.page_reloaded(now);
            return false;
        }
        note_call(failure.slot, BrowserCallName::Reload, reloaded);
        record.recovery.awaiting_browser = true;
    } else {
        std::cerr << ended << "; criando de novo\n";
    }
    // The next frame makes the browser again.
    release_slot_webview(failure.slot);
    return true;
}

std::optional<SteadyTime> WebViewManager::next_creation_attempt(const AppConfig& config) const {
    std::optional<SteadyTime> earliest;
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        const WebViewSlot& record = slots[slot];
        if (!config.slots[slot].active || record.webview) continue;
        earliest = earlier(earliest, record.recovery.next_attempt);
    }
    return earliest;
}

}  // namespace brindova
