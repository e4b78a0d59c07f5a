#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "common/result.h"
#include "platform/linux/gtk_key_map.h"
#include "platform/linux/gtk_loop_state.h"
#include "platform/window.h"

namespace brindova::platform::linux_gtk {

// The main window: a GtkWindow holding a GtkOverlay whose main child is the
// drawing area that shows the interface's pixels; browser views are overlay
// children placed at the rectangles the shell gives them.
class GtkMainWindow final : public Window, public std::enable_shared_from_this<GtkMainWindow> {
public:
    static Result<std::shared_ptr<GtkMainWindow>> create(std::shared_ptr<GtkLoopState> loop,
                                                         const WindowAttributes& attributes);
    ~GtkMainWindow() override;
    GtkMainWindow(const GtkMainWindow&) = delete;
    GtkMainWindow& operator=(const GtkMainWindow&) = delete;

    WindowId id() const override { return id_; }
    PhysicalSize inner_size() const override;
    double scale_factor() const override;
    void request_redraw() override;
    void set_title(std::string_view title) override;
    void focus_window() override;
    void set_cursor(CursorShape shape) override;
    std::optional<std::string> clipboard_text() override;
    void set_clipboard_text(std::string_view text) override;

    // Shows `pixels` (BGRX, stride = width) itself, not a copy, until
    // forget_pixels: the owner keeps the buffer alive and unmoved till then.
    void show_pixels(std::span<std::uint32_t> pixels, PhysicalSize size);
    void forget_pixels();
    // Repaints the parts of the shown pixels that changed; empty means all.
    void present(std::span<const PixelRect> damaged);

    // Browser views: added unmapped; `place` sets the rectangle (logical
    // points, may lie outside the window) at which the overlay shows it.
    void add_child_view(GtkWidget* view, GdkRectangle place);
    void place_child_view(GtkWidget* view, GdkRectangle place);
    void remove_child_view(GtkWidget* view);
    // Gives the keyboard to the window's own area (the interface).
    void focus_own_area();
    GtkWidget* overlay() const { return overlay_; }

private:
    GtkMainWindow(std::shared_ptr<GtkLoopState> loop, WindowId id);
    void build(const WindowAttributes& attributes);
    void push(WindowEvent event);
    bool is_child_view_focused() const;

    // GTK signal handlers.
    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer self) noexcept;
    static void on_input_method_commit(GtkIMContext*, gchar* text, gpointer self) noexcept;
    static gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self) noexcept;
    static gboolean on_area_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self) noexcept;
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept;
    static void on_scale_factor(GObject*, GParamSpec*, gpointer self) noexcept;
    static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer self) noexcept;
    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer self) noexcept;
    static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer self) noexcept;
    static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer self) noexcept;
    static gboolean on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) noexcept;
    static void on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self) noexcept;
    static gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept;
    static gboolean on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* place,
                                      gpointer self) noexcept;

    void handle_key(const GdkEventKey& event, bool& stop);
    void report_size();
    void report_pointer_position(double x, double y);
    void report_modifier_state(guint state);

    struct KeySignature {
        guint32 time = 0;
        guint16 keycode = 0;
        GdkEventType type = GDK_NOTHING;
        guint state = 0;
        bool operator==(const KeySignature&) const = default;
    };

    std::shared_ptr<GtkLoopState> loop_;
    WindowId id_;
    GtkWidget* window_ = nullptr;
    GtkWidget* overlay_ = nullptr;
    GtkWidget* drawing_area_ = nullptr;
    GtkIMContext* input_method_ = nullptr;
    std::optional<std::string> committed_text_;
    cairo_surface_t* presented_ = nullptr;
    PhysicalSize presented_size_;
    PhysicalSize reported_size_;
    bool minimised_ = false;
    int reported_scale_ = 1;
    std::optional<CursorShape> cursor_;
    ModifierTracker modifiers_;
    std::unordered_set<guint16> held_keycodes_;
    // Key presses handed to the focused page first, oldest first: when the
    // page does not consume one, WebKit later sends the same event to the
    // window again, and only then is it the window's.
    std::deque<KeySignature> keys_given_to_page_;
    std::optional<std::pair<double, double>> last_pointer_;
    std::unordered_map<GtkWidget*, GdkRectangle> child_places_;
};

}  // namespace brindova::platform::linux_gtk
