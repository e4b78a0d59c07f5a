#pragma once

#include <string_view>

namespace brindova {

// The running program's version text, from the build's project version. It
// is shown in the window title and the bars, sent in the update client's user
// agent and compared with release tags.
#ifdef BRINDOVA_APP_VERSION
inline constexpr std::string_view APP_VERSION = BRINDOVA_APP_VERSION;
#else
#error "BRINDOVA_APP_VERSION must be defined by the build (link brindova_updater)"
#endif

}  // namespace brindova
