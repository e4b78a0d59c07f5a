#pragma once

#include <string>
#include <string_view>

namespace brindova::platform::webview2 {

// "scheme://host[:port]" of an address, in lower case, without user
// information and without the scheme's default port; empty for addresses
// that have no such origin (about:blank, data:, a bare word).
std::string origin_of(std::string_view address);

// Who asks to read the clipboard.
struct ClipboardRequest {
    bool from_frame = false;
    std::string_view requesting_uri;
    // The address of the slot's top-level document, as the engine reports it.
    std::string_view top_document;
};

// Reading the clipboard is for the slot's own page only: the top-level
// document, and only while it is the document that asks. A frame (an ad, an
// embedded player) never gets it, whatever its origin.
bool may_read_clipboard(const ClipboardRequest& request, bool clipboard_allowed);

}  // namespace brindova::platform::webview2
