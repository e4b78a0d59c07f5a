// Kept apart from external_url.cpp so that only programs that open links in
// the real default browser need the platform's opener at link time.

#include "webview_manager/external_url.h"

namespace brindova {

void open_external_url(std::string_view text) {
    open_external_url(text, platform::UrlOpener(platform::open_in_default_browser));
}

}  // namespace brindova
