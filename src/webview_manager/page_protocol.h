#pragma once

// The messages a slot's page posts through window.ipc.postMessage. Each is a
// text that starts with one of two prefixes, matched byte for byte:
//   "open-external:"     an address for the system browser
//   "save-credentials:"  a CredentialPayload as JSON
// The program's shortcut keys are not among them: the backend takes those
// from the player's own key presses, which no page can post.

#include <string>
#include <string_view>
#include <variant>

#include "common/result.h"

namespace brindova {

// A login as a page posts it, and the shape of the saved logins the program
// hands back to a page (as a JSON array of objects).
struct CredentialPayload {
    std::string origin;
    std::string username;
    std::string password;
    bool operator==(const CredentialPayload&) const = default;
};

// Reads a payload: an object with "origin", "username" and "password" (all
// required, none twice, other members ignored) or an array of exactly those
// three strings; JSON white space may surround it, nothing else may follow.
Result<CredentialPayload> read_credential_payload(std::string_view json);

namespace page_message {
struct OpenExternal {
    std::string text;  // not yet checked
    bool operator==(const OpenExternal&) const = default;
};
struct SaveCredentials {
    CredentialPayload payload;  // non-empty password, non-blank origin; texts as received
    bool operator==(const SaveCredentials&) const = default;
};
// Unknown, malformed or incomplete: dropped without a word.
struct Ignored {
    bool operator==(const Ignored&) const = default;
};
}  // namespace page_message

using PageMessage = std::variant<page_message::OpenExternal,
                                 page_message::SaveCredentials, page_message::Ignored>;

PageMessage parse_page_message(std::string_view text);

}  // namespace brindova
