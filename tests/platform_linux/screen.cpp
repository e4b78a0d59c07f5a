/*
 * Reads the X screen and the test's GTK toplevels. Pixels are taken from the root window and
 * packed as 0xRRGGBB. Toplevels are found by title for their screen origin and iconified state.
 * run_command runs an external tool and reports whether it succeeded.
 */
#include "screen.h"

#include <gtk/gtk.h>

std::optional<std::uint32_t> screen_pixel(int x, int y) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (pixbuf == nullptr) return std::nullopt;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    // Packs red, green and blue into 0xRRGGBB, so channels 0x43, 0xA0 and 0x47 give 0x43A047.
    const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

namespace {

GdkWindow* toplevel_window(const std::string& title) {
    GdkWindow* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const gchar* window_title = gtk_window_get_title(window);
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
        // The loop has no break, so the last realised toplevel with this title wins. Windows
        // without a GdkWindow are skipped.
        if (window_title != nullptr && title == window_title && gdk_window != nullptr) found = gdk_window;
    }
    g_list_free(toplevels);
    return found;
}

}  // namespace

std::optional<std::pair<int, int>> toplevel_origin(const std::string& title) {
    GdkWindow* window = toplevel_window(title);
    if (window == nullptr) return std::nullopt;
    int x = 0;
    int y = 0;
    gdk_window_get_origin(window, &x, &y);
    return std::pair{x, y};
}

bool toplevel_minimised(const std::string& title) {
    GdkWindow* window = toplevel_window(title);
    return window != nullptr && (gdk_window_get_state(window) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

bool run_command(const std::string& command_line) {
    gint status = 0;
    // The command runs without a shell. The result is true only when the spawn works and the
    // command exits with status 0.
    if (!g_spawn_command_line_sync(command_line.c_str(), nullptr, nullptr, &status, nullptr)) return false;
    return g_spawn_check_wait_status(status, nullptr);
}

std::vector<std::uint32_t> screen_region(int x, int y, int width, int height) {
    std::vector<std::uint32_t> pixels;
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, width, height);
    if (pixbuf == nullptr) return pixels;
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* data = gdk_pixbuf_get_pixels(pixbuf);
    pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Rows are stride bytes apart, which may exceed width times channels, and a fourth
            // alpha channel is ignored. The result is in row-major order and is empty when the
            // region cannot be read.
            const guchar* p = data + row * stride + column * channels;
            pixels.push_back((std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2]);
        }
    }
    g_object_unref(pixbuf);
    return pixels;
}
