#include <gio/gio.h>

#include "platform/default_browser.h"

namespace brindova::platform {

// GIO starts the handler the desktop registered for the address's scheme
// (x-scheme-handler/http and https in mimeapps.list).
Status open_in_default_browser(const std::string& url) {
    GError* error = nullptr;
    if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return ok_status();
    std::string message = error != nullptr ? error->message : "no handler for the address";
    if (error != nullptr) g_error_free(error);
    return make_error(std::move(message));
}

}  // namespace brindova::platform
