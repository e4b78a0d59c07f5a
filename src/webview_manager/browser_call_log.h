#pragma once

// Failed browser calls leave the browser usable, so the shell goes on; each
// failure is still written out, once per slot, call and kind of error, so a
// browser that keeps refusing does not fill the log every frame.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <string_view>
#include <utility>

#include "common/result.h"

namespace brindova {

enum class BrowserCallName : std::uint8_t {
    SetVisible,
    SetBounds,
    SetZoom,
    SetMuted,
    SetMemoryTarget,
    Navigate,
    Reload,
    GoBack,
    EvaluateScript,
    Focus,
    GiveFocusToParent,
};

std::string_view browser_call_name(BrowserCallName call);

// The failures of one slot's browser calls already written out.
struct BrowserFailureLog {
    std::set<std::pair<BrowserCallName, ErrorKind>> written;

    // Writes the failure to `out` the first time `call` fails with this kind
    // of error for slot `slot` (an index); answers whether it wrote. Success,
    // and a call the engine cannot do at all, write nothing.
    bool note(std::size_t slot, BrowserCallName call, const Status& status, std::ostream& out);
};

}  // namespace brindova
