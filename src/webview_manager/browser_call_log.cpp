/*
 * Names browser calls for log lines and keeps, for each slot, the set of call and error-kind pairs
 * already written. note writes a failure only the first time its pair fails.
 */
#include "webview_manager/browser_call_log.h"

#include "common/printable_text.h"

namespace brindova {

std::string_view browser_call_name(BrowserCallName call) {
    switch (call) {
        case BrowserCallName::SetVisible: return "set_visible";
        case BrowserCallName::SetBounds: return "set_bounds";
        case BrowserCallName::SetZoom: return "set_zoom";
        case BrowserCallName::SetMuted: return "set_muted";
        case BrowserCallName::SetMemoryTarget: return "set_memory_target";
        case BrowserCallName::Navigate: return "navigate";
        case BrowserCallName::Reload: return "reload";
        case BrowserCallName::GoBack: return "go_back";
        case BrowserCallName::EvaluateScript: return "evaluate_script";
        case BrowserCallName::Focus: return "focus";
        case BrowserCallName::GiveFocusToParent: return "give_focus_to_parent";
    }
    // "?" covers a value outside the listed enumerators, such as one cast from a raw byte.
    return "?";
}

bool BrowserFailureLog::note(std::size_t slot, BrowserCallName call, const Status& status,
                             std::ostream& out) {
    if (status.ok()) return false;
    const Error& error = status.error();
    // The engine lacks the feature: expected on that platform, nothing to fix.
    if (error.kind == ErrorKind::Unsupported) return false;
    // insert answers false for a pair already present, so a repeat is suppressed even when its
    // message differs. The slot is printed counting from one, so slot 0 shows as window 1.
    if (!written.insert({call, error.kind}).second) return false;
    out << "Falha em " << browser_call_name(call) << " da janela " << slot + 1 << " ("
        << error_kind_name(error.kind) << "): " << printable_text(error.message) << '\n';
    return true;
}

}  // namespace brindova
