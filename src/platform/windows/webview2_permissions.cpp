/*
 * Reduces web addresses to their origins and decides clipboard reads by them. origin_of
 * lower-cases the scheme and host, drops user information, path, query and fragment, and drops a
 * port that is empty or the scheme's default. may_read_clipboard then grants a read only to a
 * request from the top-level document whose origin is not empty and equals the top document's.
 */
#include "platform/windows/webview2_permissions.h"

#include <algorithm>
#include <cctype>

namespace brindova::platform::webview2 {
namespace {

std::string lower(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool is_scheme(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text.front()))) return false;
    return std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

std::string origin_of(std::string_view address) {
    const std::size_t separator = address.find("://");
    if (separator == std::string_view::npos || !is_scheme(address.substr(0, separator))) return {};
    const std::string scheme = lower(address.substr(0, separator));
    std::string_view authority = address.substr(separator + 3);
    authority = authority.substr(0, authority.find_first_of("/?#\\"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    std::string host = lower(authority);
    if (host.empty()) return {};
    const std::size_t colon = host.rfind(':');
    // (A colon inside brackets belongs to an IPv6 address.)
    if (colon != std::string::npos && host.find(']', colon) == std::string::npos) {
        const std::string port = host.substr(colon + 1);
        if (port.empty() || (scheme == "https" && port == "443") || (scheme == "http" && port == "80")) {
            host.erase(colon);
        }
    }
    return scheme + "://" + host;
}

bool may_read_clipboard(const ClipboardRequest& request, bool clipboard_allowed) {
    if (!clipboard_allowed || request.from_frame) return false;
    const std::string requester = origin_of(request.requesting_uri);
    // Two empty origins never match, so a request from about:blank under about:blank is refused.
    return !requester.empty() && requester == origin_of(request.top_document);
}

}  // namespace brindova::platform::webview2
