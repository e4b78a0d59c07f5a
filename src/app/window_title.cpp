/*
 * Builds the main window's title from the compiled-in version, with a second form that also names
 * a newer release.
 */
#include "app/window_title.h"

#include "updater/app_version.h"

namespace brindova {

std::string window_title() {
    std::string title = "Brindova v";
    title += APP_VERSION;
    title += " - Velmarch Multi-Window";
    return title;
}

// Repeats window_title's prefix and suffix, so edits must change both.
std::string window_title_with_update(std::string_view new_version) {
    std::string title = "Brindova v";
    title += APP_VERSION;
    title += " (Nova versão v";
    title += new_version;
    title += " disponível) - Velmarch Multi-Window";
    return title;
}

}  // namespace brindova
