#include "webview_manager/external_url.h"

#include <iostream>

#include "common/printable_text.h"
#include "common/text.h"

namespace brindova {
namespace {

constexpr std::string_view HTTPS_SCHEME = "https://";
constexpr std::string_view HTTP_SCHEME = "http://";
constexpr std::size_t SHORTEST_ADDRESS = 8;
// The line names the address; it need not carry all of it.
constexpr std::size_t LONGEST_LOGGED_ADDRESS = 300;

// Bytes that are not well-formed UTF-8 count as text, never as white space.
bool contains_white_space(std::string_view text) {
    while (!text.empty()) {
        const text::DecodedCodePoint decoded = text::decode_utf8(text);
        if (decoded.length == 0) {
            text.remove_prefix(1);
            continue;
        }
        if (text::is_white_space(decoded.code_point)) return true;
        text.remove_prefix(decoded.length);
    }
    return false;
}

// The address and the message are the page's and the system's own texts.
std::string failure_line(std::string_view address, const Error& error) {
    return std::string(EXTERNAL_URL_FAILURE) + " (" + address_for_log(address) + "): " + printable_text(error.message);
}

}  // namespace

std::string address_for_log(std::string_view address) {
    if (address.size() <= LONGEST_LOGGED_ADDRESS) return printable_text(address);
    std::size_t end = LONGEST_LOGGED_ADDRESS;
    // Never cut a UTF-8 sequence in two.
    while (end > 0 && (static_cast<unsigned char>(address[end]) & 0xC0) == 0x80) --end;
    return printable_text(address.substr(0, end)) + "...";
}

std::optional<std::string> accept_external_url(std::string_view text) {
    const std::string_view address = text::trim_white_space(text);
    const std::string lower = text::ascii_lower(address);
    if (address.size() < SHORTEST_ADDRESS) return std::nullopt;
    if (lower.starts_with(HTTPS_SCHEME)) {
        if (address.size() == HTTPS_SCHEME.size()) return std::nullopt;
    } else if (!lower.starts_with(HTTP_SCHEME)) {
        return std::nullopt;
    }
    if (contains_white_space(address)) return std::nullopt;
    return std::string(address);
}

void open_external_url(std::string_view text, const platform::UrlOpener& opener) {
    std::optional<std::string> address = accept_external_url(text);
    if (!address) return;
    Status opened = opener(*address);
    if (!opened) std::cerr << failure_line(*address, opened.error()) + '\n';
}

void open_external_url_thread(std::string address, const platform::UrlOpener& opener, BurstLimitedLog& failures) {
    Status opened = opener(address);
    if (!opened) failures.write(std::cerr, failure_line(address, opened.error()));
}

}  // namespace brindova
