#include "screen.h"

#include <gtk/gtk.h>

std::optional<std::uint32_t> screen_pixel(int x, int y) {
    GdkPixbuf* pixbuf = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), x, y, 1, 1);
    if (pixbuf == nullptr) return std::nullopt;
    const guchar* p = gdk_pixbuf_get_pixels(pixbuf);
    const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
    g_object_unref(pixbuf);
    return rgb;
}

std::optional<std::pair<int, int>> toplevel_origin(const std::string& title) {
    std::optional<std::pair<int, int>> origin;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        GtkWindow* window = GTK_WINDOW(item->data);
        const gchar* window_title = gtk_window_get_title(window);
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
        if (window_title != nullptr && title == window_title && gdk_window != nullptr) {
            int x = 0;
            int y = 0;
            gdk_window_get_origin(gdk_window, &x, &y);
            origin = std::pair{x, y};
        }
    }
    g_list_free(toplevels);
    return origin;
}

bool run_command(const std::string& command_line) {
    gint status = 0;
    if (!g_spawn_command_line_sync(command_line.c_str(), nullptr, nullptr, &status, nullptr)) return false;
    return g_spawn_check_wait_status(status, nullptr);
}
