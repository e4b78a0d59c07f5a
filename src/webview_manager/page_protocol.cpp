/*
 * Turns a page's posted text into a PageMessage by its prefix. The rest of an open-external text
 * is passed on unchecked. A save-credentials text is read as JSON through a record description
 * built once, and it is dropped unless its password is non-empty and its origin is not blank.
 */
#include "webview_manager/page_protocol.h"

#include "common/json_record_reader.h"
#include "common/text.h"

namespace brindova {
namespace {

constexpr std::string_view OPEN_EXTERNAL_PREFIX = "open-external:";
constexpr std::string_view SAVE_CREDENTIALS_PREFIX = "save-credentials:";

const json::Record<CredentialPayload>& credential_payload_record() {
    // Built on the first call and kept for all later ones; a function-local static's
    // initialization is thread-safe.
    static const json::Record<CredentialPayload> record =
        json::Record<CredentialPayload>("CredentialPayload")
            .member("origin", &CredentialPayload::origin, json::Presence::Required)
            .member("username", &CredentialPayload::username, json::Presence::Required)
            .member("password", &CredentialPayload::password, json::Presence::Required);
    return record;
}

PageMessage credentials_message(std::string_view json) {
    Result<CredentialPayload> payload = read_credential_payload(json);
    if (!payload) return page_message::Ignored{};
    // An empty username is kept; only the password and the origin must carry something.
    if (payload->password.empty() || text::is_blank(payload->origin)) return page_message::Ignored{};
    return page_message::SaveCredentials{std::move(*payload)};
}

}  // namespace

Result<CredentialPayload> read_credential_payload(std::string_view json) {
    return json::read_record(json, credential_payload_record());
}

PageMessage parse_page_message(std::string_view text) {
    if (text.starts_with(OPEN_EXTERNAL_PREFIX)) {
        return page_message::OpenExternal{std::string(text.substr(OPEN_EXTERNAL_PREFIX.size()))};
    }
    if (text.starts_with(SAVE_CREDENTIALS_PREFIX)) {
        return credentials_message(text.substr(SAVE_CREDENTIALS_PREFIX.size()));
    }
    return page_message::Ignored{};
}

}  // namespace brindova
