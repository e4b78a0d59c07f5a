#pragma once

// The two scripts the shell evaluates in a slot's page. Both first test that
// the page script's function exists, so a page without it ignores them.

#include <string>
#include <vector>

#include "credentials/saved_credential.h"
#include "webview_manager/webview_slot.h"

namespace brindova {

std::string_view perf_mode_text(PerfMode mode);

// "window.__brindovaSetPerf && window.__brindovaSetPerf('<mode>', <eco>);"
std::string set_perf_script(PerfMode mode, bool eco);

// The logins as a compact JSON array of {"origin","username","password"}.
std::string saved_logins_json(const std::vector<SavedCredential>& logins);

// "window.location.origin === <origin> && window.__brindovaSetSavedCreds &&
//  window.__brindovaSetSavedCreds(<json>);" with the origin as a JSON string.
// location.origin is the running document's own and no page can redefine
// it, so the logins reach no document of another origin, whatever address
// the slot reported last.
std::string set_saved_creds_script(std::string_view origin, const std::vector<SavedCredential>& logins);

}  // namespace brindova
