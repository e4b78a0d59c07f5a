#include "ui/credential_question.h"

#include <algorithm>

#include "common/text.h"

namespace brindova {

std::string_view displayed_origin(std::string_view origin) {
    constexpr std::string_view SECURE = "https://";
    constexpr std::string_view PLAIN = "http://";
    if (origin.starts_with(SECURE)) return origin.substr(SECURE.size());
    if (origin.starts_with(PLAIN)) return origin.substr(PLAIN.size());
    return origin;
}

std::string shortened_user_name(std::string_view username) {
    std::size_t end = 0;
    // Each step moves past one UTF-8 sequence, so the limit counts characters, not bytes. It moves
    // at least one byte even when the decoder reports length 0, so the loop always ends.
    for (std::size_t kept = 0; kept < MAX_SHOWN_USER_NAME && end < username.size(); ++kept) {
        end += std::max<std::size_t>(text::decode_utf8(username.substr(end)).length, 1);
    }
    // When nothing was cut, the name comes back whole, without "...".
    if (end >= username.size()) return std::string(username);
    std::string shown(username.substr(0, end));
    shown += "...";
    return shown;
}

std::string credential_question(std::string_view slot_label, std::string_view username,
                                std::string_view origin) {
    const std::string_view shown = displayed_origin(origin);
    std::string text = "[";
    text += slot_label;
    // A blank user name switches to the wording that names no user.
    if (!text::is_blank(username)) {
        text += "] Deseja salvar a senha de \"";
        text += shortened_user_name(username);
        text += "\" em ";
    } else {
        text += "] Deseja salvar a senha para ";
    }
    text += shown;
    text += "?";
    return text;
}

}  // namespace brindova
