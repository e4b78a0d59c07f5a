/*
 * Builds the script texts evaluated in a slot's page: the performance-mode call and the
 * saved-logins call. The logins are serialised as compact JSON, and the origin is JSON-escaped
 * before it is spliced into the comparison.
 */
#include "app/page_scripts.h"

#include "common/json_writer.h"

namespace brindova {

std::string_view perf_mode_text(PerfMode mode) {
    switch (mode) {
        case PerfMode::Hidden: return "hidden";
        case PerfMode::GridEco: return "grid_eco";
        case PerfMode::Full: return "full";
    }
    // Reached only when the mode holds a value outside the three enumerators; such a value is sent
    // as "full".
    return "full";
}

std::string set_perf_script(PerfMode mode, bool eco) {
    // The mode text goes between single quotes without escaping; it comes only from the fixed
    // words above.
    std::string script = "window.__brindovaSetPerf && window.__brindovaSetPerf('";
    script += perf_mode_text(mode);
    script += "', ";
    script += eco ? "true" : "false";
    script += ");";
    return script;
}

std::string saved_logins_json(const std::vector<SavedCredential>& logins) {
    json::Writer out(json::Layout::Compact);
    out.begin_array();
    for (const SavedCredential& login : logins) {
        out.begin_object();
        out.key("origin");
        out.string(login.origin);
        out.key("username");
        out.string(login.username);
        out.key("password");
        out.string(login.password);
        out.end_object();
    }
    out.end_array();
    return out.take();
}

std::string set_saved_creds_script(std::string_view origin, const std::vector<SavedCredential>& logins) {
    // The escaped origin enters the script as a quoted string literal, compared against the
    // running document's own origin.
    std::string script = "window.location.origin === " + json::json_escape_string(origin) +
                         " && window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds(";
    script += saved_logins_json(logins);
    script += ");";
    return script;
}

}  // namespace brindova
