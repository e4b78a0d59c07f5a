#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brindova {

// The origin as the save-password question shows it: without a leading
// "https://" or, failing that, "http://" (exact lower-case prefixes only).
std::string_view displayed_origin(std::string_view origin);

// A user name longer than this many characters is shown cut, ending in
// "...": a page can submit a name of any length.
inline constexpr std::size_t MAX_SHOWN_USER_NAME = 40;
std::string shortened_user_name(std::string_view username);

// "[label] Deseja salvar a senha de "user" em host?", or the shorter form
// without a user name when the name is blank.
std::string credential_question(std::string_view slot_label, std::string_view username,
                                std::string_view origin);

}  // namespace brindova
