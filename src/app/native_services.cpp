/*
 * Keeps the default frame root and clock, and fills in the real updater, the default-browser
 * opener and the system font path.
 */
#include "app/app.h"
#include "platform/system_font.h"

namespace brindova {

AppServices AppServices::native() {
    AppServices services;
    services.update_workers = UpdateWorkers::real();
    services.url_opener = platform::UrlOpener(platform::open_in_default_browser);
    services.font_file = platform::interface_font_path();
    return services;
}

}  // namespace brindova
