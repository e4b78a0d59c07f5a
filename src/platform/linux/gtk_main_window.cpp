/*
 * Adapts a GTK toplevel window into the shell's Window. GTK signals from the window, its drawing
 * area and its overlay become WindowEvents, pushed into the shared loop state under this window's
 * id. The interface's pixels are shown from a caller-owned buffer that a cairo surface wraps.
 * Every handler receives the object as its user data, so the destructor disconnects them all
 * before it destroys the widgets. Browser views sit in the overlay at rectangles kept in
 * child_places_. The draw handler clips those rectangles out, and the key handler uses them to
 * decide whether a page sees a key first.
 */
#include "platform/linux/gtk_main_window.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace brindova::platform::linux_gtk {
namespace {

// Key presses the focused page may still hand back unconsumed.
constexpr std::size_t MAX_KEYS_IN_FLIGHT = 64;

// Each channel is a byte scaled into cairo's 0 to 1 range; on_draw paints with these wherever the
// shown pixels do not cover the area.
constexpr double BACKGROUND_RED = 0x0F / 255.0;
constexpr double BACKGROUND_GREEN = 0x11 / 255.0;
constexpr double BACKGROUND_BLUE = 0x17 / 255.0;

// Gives the name passed to gdk_cursor_new_from_name; the return after the switch covers values
// outside the listed enumerators.
const char* cursor_name(CursorShape shape) {
    switch (shape) {
        case CursorShape::Arrow: return "default";
        case CursorShape::TextInput: return "text";
        case CursorShape::ResizeAll: return "move";
        case CursorShape::ResizeNS: return "ns-resize";
        case CursorShape::ResizeEW: return "ew-resize";
        case CursorShape::ResizeNESW: return "nesw-resize";
        case CursorShape::ResizeNWSE: return "nwse-resize";
        case CursorShape::Hand: return "pointer";
        case CursorShape::NotAllowed: return "not-allowed";
        case CursorShape::Hidden: return "none";
    }
    return "default";
}

// Only the five listed GDK button numbers get their own button; every other number becomes Other.
MouseButton mouse_button(guint button) {
    switch (button) {
        case 1: return MouseButton::Left;
        case 2: return MouseButton::Middle;
        case 3: return MouseButton::Right;
        case 8: return MouseButton::Back;
        case 9: return MouseButton::Forward;
        default: return MouseButton::Other;
    }
}

// Wraps the icon's bytes as an 8-bit RGBA pixbuf with rows packed at width * 4. It returns null
// unless the byte count is exactly width * height * 4 (for example 16 by 16 needs 1024 bytes). The
// caller owns the returned reference.
GdkPixbuf* icon_pixbuf(const IconRgba& icon) {
    // Widening the width before multiplying keeps the product from wrapping in 32 bits.
    const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != expected) return nullptr;
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8,
                                                  static_cast<int>(icon.width),
                                                  static_cast<int>(icon.height),
                                                  static_cast<int>(icon.width * 4));
    // g_bytes_new copied the data and the pixbuf holds its own reference to the bytes, so dropping
    // ours leaves the pixbuf valid.
    g_bytes_unref(bytes);
    return pixbuf;
}

// Rounds to nearest with halves away from zero, so 799.5 becomes 800 rather than 799.
int to_int(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

// [SECTION] creation

GtkMainWindow::GtkMainWindow(std::shared_ptr<GtkLoopState> loop, WindowId id)
    : loop_(std::move(loop)), id_(id) {}

Result<std::shared_ptr<GtkMainWindow>> GtkMainWindow::create(std::shared_ptr<GtkLoopState> loop,
                                                             const WindowAttributes& attributes) {
    // The id comes from the loop's counter before construction, so a failed build still uses up an
    // id and never reuses one.
    const WindowId id = loop->next_window_id++;
    // Built with new because the constructor is private, which make_shared cannot reach.
    std::shared_ptr<GtkMainWindow> window(new GtkMainWindow(std::move(loop), id));
    window->build(attributes);
    // A null toplevel after build is the one failure this checks.
    if (window->window_ == nullptr) return make_error("GTK could not create the window");
    return window;
}

// Order matters here. The IM context needs the drawing area's GdkWindow, which exists only once
// gtk_widget_show_all has realized it. The reported scale and size are read last, so the first
// ScaleFactorChanged or Resized marks a real change from what the shell was created with.
void GtkMainWindow::build(const WindowAttributes& attributes) {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window_), attributes.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), to_int(attributes.inner_size.width),
                                to_int(attributes.inner_size.height));
    // Only the minimum is set; GDK_HINT_MIN_SIZE makes GTK ignore the other, zeroed fields.
    GdkGeometry hints{};
    hints.min_width = to_int(attributes.min_inner_size.width);
    hints.min_height = to_int(attributes.min_inner_size.height);
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (attributes.icon) {
        if (GdkPixbuf* pixbuf = icon_pixbuf(*attributes.icon)) {
            gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
            // gtk_window_set_icon keeps its own reference, so ours is dropped here.
            g_object_unref(pixbuf);
        }
    }
    if (attributes.maximized) gtk_window_maximize(GTK_WINDOW(window_));

    overlay_ = gtk_overlay_new();
    drawing_area_ = gtk_drawing_area_new();
    // While the drawing area holds the focus, the interface has the keyboard; handle_key and
    // on_area_focus_change both depend on it being focusable.
    gtk_widget_set_can_focus(drawing_area_, TRUE);
    // Without these masks the drawing area would receive none of the pointer events connected
    // below; the smooth mask brings GDK_SCROLL_SMOOTH events with fractional deltas.
    gtk_widget_add_events(drawing_area_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                                             GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK |
                                             GDK_SMOOTH_SCROLL_MASK | GDK_LEAVE_NOTIFY_MASK);
    gtk_container_add(GTK_CONTAINER(overlay_), drawing_area_);
    gtk_container_add(GTK_CONTAINER(window_), overlay_);

    // Keys are taken on the toplevel rather than the drawing area, so handle_key sees them even
    // while a browser view holds the focus.
    g_signal_connect(window_, "key-press-event", G_CALLBACK(on_key), this);
    g_signal_connect(window_, "key-release-event", G_CALLBACK(on_key), this);
    g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_change), this);
    g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_change), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "notify::scale-factor", G_CALLBACK(on_scale_factor), this);
    // Connected before any browser view exists, so that it runs before the
    // engine's own handler on this window (see on_window_state).
    g_signal_connect(window_, "window-state-event", G_CALLBACK(on_window_state), this);
    // Focus on the drawing area, not on the window, tells the interface whether it has the
    // keyboard.
    g_signal_connect(drawing_area_, "focus-in-event", G_CALLBACK(on_area_focus_change), this);
    g_signal_connect(drawing_area_, "focus-out-event", G_CALLBACK(on_area_focus_change), this);
    g_signal_connect(drawing_area_, "draw", G_CALLBACK(on_draw), this);
    g_signal_connect(drawing_area_, "button-press-event", G_CALLBACK(on_button), this);
    g_signal_connect(drawing_area_, "button-release-event", G_CALLBACK(on_button), this);
    g_signal_connect(drawing_area_, "motion-notify-event", G_CALLBACK(on_motion), this);
    g_signal_connect(drawing_area_, "leave-notify-event", G_CALLBACK(on_leave), this);
    g_signal_connect(drawing_area_, "scroll-event", G_CALLBACK(on_scroll), this);
    g_signal_connect(drawing_area_, "size-allocate", G_CALLBACK(on_size_allocate), this);
    // Lets the overlay ask child_places_ where each browser view goes whenever it lays out its
    // children.
    g_signal_connect(overlay_, "get-child-position", G_CALLBACK(on_child_position), this);

    // A simple IM context that handle_key feeds to turn dead keys and compose sequences into text.
    input_method_ = gtk_im_context_simple_new();
    g_signal_connect(input_method_, "commit", G_CALLBACK(on_input_method_commit), this);

    gtk_widget_show_all(window_);
    // Needs the realized GdkWindow of the drawing area, so it must follow gtk_widget_show_all.
    gtk_im_context_set_client_window(input_method_, gtk_widget_get_window(drawing_area_));
    // The interface starts with the keyboard.
    gtk_widget_grab_focus(drawing_area_);
    reported_scale_ = gtk_widget_get_scale_factor(window_);
    reported_size_ = inner_size();
}

// Handlers are disconnected before anything is torn down, so none runs with a half-destroyed
// object. The IM context loses its client window before its last reference goes. Destroying the
// presented surface frees only the cairo wrapper, not the caller's pixels.
GtkMainWindow::~GtkMainWindow() {
    if (input_method_ != nullptr) {
        g_signal_handlers_disconnect_by_data(input_method_, this);
        gtk_im_context_set_client_window(input_method_, nullptr);
        g_object_unref(input_method_);
    }
    if (window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        // The drawing area and overlay were created along with the window in build, so they are
        // set whenever window_ is.
        g_signal_handlers_disconnect_by_data(drawing_area_, this);
        g_signal_handlers_disconnect_by_data(overlay_, this);
        gtk_widget_destroy(window_);
    }
    if (presented_ != nullptr) cairo_surface_destroy(presented_);
}

// [SECTION] window operations

PhysicalSize GtkMainWindow::inner_size() const {
    // A minimised window keeps its allocation but shows nothing, so it has
    // no size to draw at.
    if (minimised_) return {};
    // GTK allocations are in logical units; scaling to device pixels happens below.
    int width = gtk_widget_get_allocated_width(drawing_area_);
    int height = gtk_widget_get_allocated_height(drawing_area_);
    // At most one pixel in both directions is taken as no allocation yet.
    if (width <= 1 && height <= 1) {
        // Not laid out yet: the size the window is about to get.
        gtk_window_get_size(GTK_WINDOW(window_), &width, &height);
    }
    // The integer scale turns logical units into device pixels, for example 800 by 600 at scale 2
    // gives 1600 by 1200; negative sizes clamp to zero before the unsigned cast.
    const int scale = gtk_widget_get_scale_factor(window_);
    return PhysicalSize{static_cast<std::uint32_t>(std::max(width, 0) * scale),
                        static_cast<std::uint32_t>(std::max(height, 0) * scale)};
}

// GTK only offers an integer scale, so the result is always a whole number.
double GtkMainWindow::scale_factor() const { return gtk_widget_get_scale_factor(window_); }

void GtkMainWindow::request_redraw() { loop_->request_redraw(id_); }

void GtkMainWindow::set_title(std::string_view title) {
    // A string_view need not end in a terminator, so a temporary string supplies c_str for the
    // call.
    gtk_window_set_title(GTK_WINDOW(window_), std::string(title).c_str());
}

// Does nothing for a hidden, unrealized, minimised or already active window, so it never restores
// a minimised window or presents one that already has focus; otherwise it presents with the
// current event's time.
void GtkMainWindow::focus_window() {
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    if (!gtk_widget_get_visible(window_) || gdk_window == nullptr) return;
    if ((gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_ICONIFIED) != 0) return;
    if (gtk_window_is_active(GTK_WINDOW(window_))) return;
    gtk_window_present_with_time(GTK_WINDOW(window_), gtk_get_current_event_time());
}

void GtkMainWindow::set_cursor(CursorShape shape) {
    // cursor_ caches the last shape applied; it changes only once a GdkWindow exists, so a call
    // made before realization is tried again next time.
    if (cursor_ == shape) return;
    GdkWindow* gdk_window = gtk_widget_get_window(drawing_area_);
    if (gdk_window == nullptr) return;
    cursor_ = shape;
    GdkCursor* cursor = gdk_cursor_new_from_name(gdk_window_get_display(gdk_window), cursor_name(shape));
    gdk_window_set_cursor(gdk_window, cursor);
    // A name the cursor theme lacks gives null, which gdk_window_set_cursor takes as the parent
    // window's cursor.
    if (cursor != nullptr) g_object_unref(cursor);
}

std::optional<std::string> GtkMainWindow::clipboard_text() {
    GtkClipboard* clipboard = gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD);
    // This runs a nested main loop until the clipboard owner answers, so this window's handlers
    // may run during the call; null means no text is offered.
    gchar* text = gtk_clipboard_wait_for_text(clipboard);
    if (text == nullptr) return std::nullopt;
    std::string result(text);
    g_free(text);
    return result;
}

void GtkMainWindow::set_clipboard_text(std::string_view text) {
    GtkClipboard* clipboard = gtk_widget_get_clipboard(window_, GDK_SELECTION_CLIPBOARD);
    // Passing the length means the view need not end in a terminator.
    gtk_clipboard_set_text(clipboard, text.data(), static_cast<gint>(text.size()));
}

// Every event is filed under this window's id in the shared loop state.
void GtkMainWindow::push(WindowEvent event) { loop_->push(id_, std::move(event)); }

// [SECTION] presentation

void GtkMainWindow::show_pixels(std::span<std::uint32_t> pixels, PhysicalSize size) {
    // The previous surface is dropped first, so on any early return nothing is shown and on_draw
    // paints only the background.
    forget_pixels();
    // Widened before multiplying so large sides cannot wrap; a span shorter than width * height is
    // refused.
    const std::size_t needed = std::size_t{size.width} * size.height;
    if (size.width == 0 || size.height == 0 || pixels.size() < needed) return;
    const int width = static_cast<int>(size.width);
    // 32-bit pixels are always aligned as cairo wants its rows.
    if (cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width) != width * 4) return;
    // cairo borrows this memory and never frees it; the caller's buffer must stay put until
    // forget_pixels.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(pixels.data()), CAIRO_FORMAT_RGB24, width,
        static_cast<int>(size.height), width * 4);
    // cairo returns an error surface rather than null on failure, so the status has to be checked
    // and the surface destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    presented_ = surface;
    presented_size_ = size;
}

// Queues a full redraw so the area stops drawing from the old buffer; does nothing when no surface
// is held.
void GtkMainWindow::forget_pixels() {
    if (presented_ == nullptr) return;
    cairo_surface_destroy(presented_);
    presented_ = nullptr;
    presented_size_ = {};
    gtk_widget_queue_draw(drawing_area_);
}

// The renderer writes the pixels outside cairo, so each changed rectangle is marked dirty and its
// logical area queued for redraw. Device coordinates convert with floor on the start and ceil on
// the end, so the area still covers every changed pixel. For example, at scale 2 device x 3 to 9
// becomes logical 1 to 5.
void GtkMainWindow::present(std::span<const PixelRect> damaged) {
    if (presented_ == nullptr) return;
    const PixelRect everything{0, 0, static_cast<std::int32_t>(presented_size_.width),
                               static_cast<std::int32_t>(presented_size_.height)};
    const std::span<const PixelRect> rects =
        damaged.empty() ? std::span<const PixelRect>(&everything, 1) : damaged;
    const double scale = scale_factor();
    for (const PixelRect& rect : rects) {
        // Each rectangle is clipped to the surface and a negative width or height counts as zero,
        // so x -10 with width 30 becomes 0 to 20, and empty results are skipped.
        const std::int32_t x0 = std::clamp(rect.x, 0, everything.width);
        const std::int32_t y0 = std::clamp(rect.y, 0, everything.height);
        const std::int32_t x1 = std::clamp(rect.x + std::max(rect.width, 0), 0, everything.width);
        const std::int32_t y1 = std::clamp(rect.y + std::max(rect.height, 0), 0, everything.height);
        if (x0 >= x1 || y0 >= y1) continue;
        // Tells cairo the memory changed behind its back, so no cached copy of those pixels is
        // used.
        cairo_surface_mark_dirty_rectangle(presented_, x0, y0, x1 - x0, y1 - y0);
        const int left = static_cast<int>(std::floor(x0 / scale));
        const int top = static_cast<int>(std::floor(y0 / scale));
        const int right = static_cast<int>(std::ceil(x1 / scale));
        const int bottom = static_cast<int>(std::ceil(y1 / scale));
        gtk_widget_queue_draw_area(drawing_area_, left, top, right - left, bottom - top);
    }
}

// Clips out every mapped browser view, paints the background only where the shown pixels fall
// short of the area, then draws the pixels scaled down to logical units.
gboolean GtkMainWindow::on_draw(GtkWidget* widget, cairo_t* cr, gpointer self) noexcept {
    auto* window = static_cast<GtkMainWindow*>(self);
    const int width = gtk_widget_get_allocated_width(widget);
    const int height = gtk_widget_get_allocated_height(widget);
    // The shown browser views cover their places with opaque pages; painting
    // under them is work thrown away each time one of them repaints.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    // With the even-odd rule the whole area plus each view's rectangle leaves the inside of each
    // view as a hole in the clip.
    cairo_rectangle(cr, 0, 0, width, height);
    for (const auto& [view, place] : window->child_places_) {
        if (gtk_widget_get_mapped(view)) cairo_rectangle(cr, place.x, place.y, place.width, place.height);
    }
    cairo_clip(cr);

    const double scale = window->scale_factor();
    // Covered means the surface reaches the area in device pixels, for example an 800 by 600 area
    // at scale 2 needs at least 1600 by 1200.
    const bool covered = window->presented_ != nullptr &&
                         window->presented_size_.width >= static_cast<std::uint32_t>(width * scale) &&
                         window->presented_size_.height >= static_cast<std::uint32_t>(height * scale);
    if (!covered) {
        cairo_set_source_rgb(cr, BACKGROUND_RED, BACKGROUND_GREEN, BACKGROUND_BLUE);
        cairo_paint(cr);
    }
    if (window->presented_ != nullptr) {
        cairo_save(cr);
        // The surface holds device pixels while the context works in logical units; scaling by
        // 1/scale maps them one to one.
        cairo_scale(cr, 1.0 / scale, 1.0 / scale);
        cairo_set_source_surface(cr, window->presented_, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // TRUE stops any other draw handlers from painting over this.
    return TRUE;
}

// [SECTION] browser views

void GtkMainWindow::add_child_view(GtkWidget* view, GdkRectangle place) {
    // The place is recorded before the view is added, so the overlay's first position request
    // already finds it.
    child_places_[view] = place;
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), view);
}

// Unknown views are ignored, and an unchanged rectangle costs nothing. A changed one updates the
// map and queues an overlay resize, after which on_child_position hands out the new place.
void GtkMainWindow::place_child_view(GtkWidget* view, GdkRectangle place) {
    auto found = child_places_.find(view);
    if (found == child_places_.end()) return;
    const GdkRectangle& old = found->second;
    if (old.x == place.x && old.y == place.y && old.width == place.width && old.height == place.height) {
        return;
    }
    found->second = place;
    gtk_widget_queue_resize(overlay_);
}

void GtkMainWindow::remove_child_view(GtkWidget* view) {
    // erase returns zero for a view never added; the parent check leaves alone a view that no
    // longer sits in this overlay.
    if (child_places_.erase(view) == 0) return;
    if (gtk_widget_get_parent(view) == overlay_) gtk_container_remove(GTK_CONTAINER(overlay_), view);
}

void GtkMainWindow::focus_own_area() { gtk_widget_grab_focus(drawing_area_); }

// True if the focused widget is a view or lies inside one. With no focus at all it is false, and
// handle_key treats the key as the interface's.
bool GtkMainWindow::is_child_view_focused() const {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    if (focus == nullptr) return false;
    for (const auto& [view, place] : child_places_) {
        if (focus == view || gtk_widget_is_ancestor(focus, view)) return true;
    }
    return false;
}

gboolean GtkMainWindow::on_child_position(GtkOverlay*, GtkWidget* child, GdkRectangle* place,
                                          gpointer self) noexcept {
    auto* window = static_cast<GtkMainWindow*>(self);
    auto found = window->child_places_.find(child);
    // FALSE lets the overlay place a child it has no rectangle for in its own default way.
    if (found == window->child_places_.end()) return FALSE;
    *place = found->second;
    return TRUE;
}

// [SECTION] keyboard

gboolean GtkMainWindow::on_key(GtkWidget*, GdkEventKey* event, gpointer self) noexcept {
    // Exceptions must not cross into GTK's C code, so they are dropped here; stop set to TRUE ends
    // GTK's own handling of the key.
    bool stop = false;
    try {
        static_cast<GtkMainWindow*>(self)->handle_key(*event, stop);
    } catch (...) {
    }
    return stop ? TRUE : FALSE;
}

// When a page has focus, a key reaches the toplevel twice: once on its way to the view, and again
// if the page hands it back unconsumed. The first pass only records presses; a matching second
// pass becomes the window's own key. Releases on the first pass are dropped because the page keeps
// them.
void GtkMainWindow::handle_key(const GdkEventKey& event, bool& stop) {
    // Modifiers are tracked from every key, including those that only pass through to a page.
    if (modifiers_.apply_key(event)) push(ModifiersChanged{modifiers_.current()});
    bool returned_by_page = false;
    if (is_child_view_focused()) {
        // Time, keycode, type and state together pick out the same event when it comes back.
        const KeySignature signature{event.time, event.hardware_keycode, event.type, event.state};
        const auto given = std::find(keys_given_to_page_.begin(), keys_given_to_page_.end(), signature);
        if (given == keys_given_to_page_.end()) {
            // The page sees the key first; the window gets it only if the
            // page leaves it unconsumed. Either way it goes on to the view.
            if (event.type == GDK_KEY_PRESS) {
                keys_given_to_page_.push_back(signature);
                // Only the newest presses are remembered; the oldest is forgotten once the count
                // passes the cap.
                if (keys_given_to_page_.size() > MAX_KEYS_IN_FLIGHT) keys_given_to_page_.pop_front();
            }
            return;
        }
        // Removed on match, so a later identical signature counts as a new key.
        keys_given_to_page_.erase(given);
        returned_by_page = true;
    } else {
        // The interface has the keyboard: GTK's own key handling (focus
        // moves with Tab and arrows) would take it away.
        stop = true;
    }

    KeyboardInput input;
    input.state = event.type == GDK_KEY_PRESS ? KeyState::Pressed : KeyState::Released;
    if (input.state == KeyState::Pressed) {
        // insert reports no insertion when the keycode is already held, so a second press without
        // a release is a repeat.
        input.repeat = !held_keycodes_.insert(event.hardware_keycode).second;
    } else {
        held_keycodes_.erase(event.hardware_keycode);
    }
    // The key is named by what it gives without modifiers, so Shift+1 is still
    // the 1 key; the text is what it gives with them.
    guint base_keyval = event.keyval;
    GdkKeymap* keymap = gdk_keymap_get_for_display(gtk_widget_get_display(window_));
    // The event's own group with no modifiers gives the base keyval; if the translation fails the
    // event's keyval stays.
    if (!gdk_keymap_translate_keyboard_state(keymap, event.hardware_keycode, GdkModifierType{},
                                             event.group, &base_keyval, nullptr, nullptr, nullptr)) {
        base_keyval = event.keyval;
    }
    input.key = key_from_keyval(base_keyval);
    // A base keyval with no known key falls back to the keyval the modifiers produced.
    if (input.key == Key::Unidentified) input.key = key_from_keyval(event.keyval);
    // Only presses carry text.
    if (input.state == KeyState::Pressed) input.text = text_from_keyval(event.keyval);
    if (!returned_by_page) {
        // Dead keys and compose sequences: the input method swallows their
        // first keys and hands the composed character with the last one.
        committed_text_.reset();
        // gtk_im_context_filter_keypress takes a non-const event, hence the copy.
        GdkEventKey copy = event;
        // A consumed key's text is whatever commit delivered during this call, which is empty
        // while a dead key waits; keys handed back by a page skip the input method.
        if (gtk_im_context_filter_keypress(input_method_, &copy)) {
            input.text = committed_text_.value_or(std::string{});
        }
    }
    // The key is saved before input is moved into push.
    const Key key = input.key;
    push(std::move(input));
    if (returned_by_page) {
        // Its release went to the page and never comes back.
        held_keycodes_.erase(event.hardware_keycode);
        // A release is made up at once so held_keycodes_ and the shell's view of the key both end
        // pressed-then-released.
        push(KeyboardInput{key, KeyState::Released, false, {}});
    }
}

void GtkMainWindow::on_input_method_commit(GtkIMContext*, gchar* text, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        // Appends, so several commits within one filter call join; handle_key clears
        // committed_text_ before filtering.
        window->committed_text_ = window->committed_text_.value_or(std::string{}) + (text != nullptr ? text : "");
    } catch (...) {
    }
}

// Losing focus resets the IM and forgets held keys and keys in flight, because their releases and
// returns will not arrive here. Otherwise the next press would be a repeat. Modifiers are cleared,
// with a ModifiersChanged if any were set. FALSE lets GTK do its own focus handling.
gboolean GtkMainWindow::on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        const bool focused = event->in != 0;
        if (focused) {
            gtk_im_context_focus_in(window->input_method_);
        } else {
            gtk_im_context_focus_out(window->input_method_);
            gtk_im_context_reset(window->input_method_);
            window->held_keycodes_.clear();
            window->keys_given_to_page_.clear();
            if (window->modifiers_.clear()) window->push(ModifiersChanged{window->modifiers_.current()});
        }
    } catch (...) {
    }
    return FALSE;
}

// The interface has the keyboard while its drawing area holds the focus: a
// click into a page takes it away just as the window losing the focus does,
// and the interface must see both (an open text field ends its edit).
gboolean GtkMainWindow::on_area_focus_change(GtkWidget*, GdkEventFocus* event, gpointer self) noexcept {
    try {
        static_cast<GtkMainWindow*>(self)->push(Focused{event->in != 0});
    } catch (...) {
    }
    return FALSE;
}

// [SECTION] window state

gboolean GtkMainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) noexcept {
    try {
        // TRUE keeps GTK from destroying the window; only a CloseRequested goes to the shell.
        static_cast<GtkMainWindow*>(self)->push(CloseRequested{});
    } catch (...) {
    }
    return TRUE;  // the shell decides; the window stays until it is released
}

void GtkMainWindow::on_scale_factor(GObject*, GParamSpec*, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        const int scale = gtk_widget_get_scale_factor(window->window_);
        // Unchanged scales are not reported; a changed one also changes the device size, though
        // the logical allocation may stay the same, hence report_size.
        if (scale == window->reported_scale_) return;
        window->reported_scale_ = scale;
        window->push(ScaleFactorChanged{static_cast<double>(scale)});
        window->report_size();
    } catch (...) {
    }
}

// Pushes Resized only when the device size differs from the last one pushed, so repeated
// allocations at one size report once.
void GtkMainWindow::report_size() {
    const PhysicalSize size = inner_size();
    if (size == reported_size_) return;
    reported_size_ = size;
    push(Resized{size});
}

void GtkMainWindow::on_size_allocate(GtkWidget*, GdkRectangle*, gpointer self) noexcept {
    try {
        static_cast<GtkMainWindow*>(self)->report_size();
    } catch (...) {
    }
}

// Minimising reports a zero size and restoring the size again, as the
// shell expects of every window system.
gboolean GtkMainWindow::on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        // Only a change of the minimised flag matters; other state changes leave the size report
        // alone.
        if ((event->changed_mask & GDK_WINDOW_STATE_ICONIFIED) != 0) {
            window->minimised_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
            window->report_size();
        }
    } catch (...) {
    }
    // WebKit marks every page of a minimised window hidden: no animation
    // frames at all and timers about once a second, which stops the games.
    // The slots' own modes already choose how fast each page runs, so the
    // handlers after this one (WebKit's among them) never see the window
    // minimised; its real state stays in minimised_ and in its GdkWindow.
    event->changed_mask = static_cast<GdkWindowState>(event->changed_mask & ~GDK_WINDOW_STATE_ICONIFIED);
    event->new_window_state =
        static_cast<GdkWindowState>(event->new_window_state & ~GDK_WINDOW_STATE_ICONIFIED);
    // FALSE passes the edited event on to the handlers connected after this one.
    return FALSE;
}

// [SECTION] pointer

void GtkMainWindow::report_modifier_state(guint state) {
    // A ModifiersChanged is pushed only when the tracker reports a change.
    if (modifiers_.apply_state(static_cast<GdkModifierType>(state))) {
        push(ModifiersChanged{modifiers_.current()});
    }
}

// Converts logical coordinates to device pixels and skips a position identical to the last one
// pushed.
void GtkMainWindow::report_pointer_position(double x, double y) {
    const double scale = scale_factor();
    const std::pair<double, double> position{x * scale, y * scale};
    if (last_pointer_ == position) return;
    last_pointer_ = position;
    push(CursorMoved{position.first, position.second});
}

gboolean GtkMainWindow::on_button(GtkWidget*, GdkEventButton* event, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        // Double and triple clicks arrive as extra events after the plain ones.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return TRUE;
        // Modifiers and position go out before the button, so the shell sees the button with both
        // up to date.
        window->report_modifier_state(event->state);
        window->report_pointer_position(event->x, event->y);
        const bool pressed = event->type == GDK_BUTTON_PRESS;
        // A press on the interface takes the keyboard back from any page.
        if (pressed && !gtk_widget_has_focus(window->drawing_area_)) {
            gtk_widget_grab_focus(window->drawing_area_);
        }
        window->push(MouseInput{mouse_button(event->button), pressed});
    } catch (...) {
    }
    // TRUE stops the event from going on to parent widgets.
    return TRUE;
}

gboolean GtkMainWindow::on_motion(GtkWidget*, GdkEventMotion* event, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        window->report_pointer_position(event->x, event->y);
    } catch (...) {
    }
    return TRUE;
}

gboolean GtkMainWindow::on_leave(GtkWidget*, GdkEventCrossing* event, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        // A grab moving to or from the pointer's own window is no leaving.
        if (event->mode != GDK_CROSSING_NORMAL) return FALSE;
        // Forgetting the last position makes re-entry at the same spot still push a CursorMoved.
        window->last_pointer_.reset();
        window->push(CursorLeft{});
    } catch (...) {
    }
    return FALSE;
}

gboolean GtkMainWindow::on_scroll(GtkWidget*, GdkEventScroll* event, gpointer self) noexcept {
    try {
        auto* window = static_cast<GtkMainWindow*>(self);
        window->report_modifier_state(event->state);
        window->report_pointer_position(event->x, event->y);
        MouseWheel wheel;
        switch (event->direction) {
            // Discrete steps count one wheel step each, up and left positive.
            case GDK_SCROLL_UP: wheel.delta_y = 1.0f; break;
            case GDK_SCROLL_DOWN: wheel.delta_y = -1.0f; break;
            case GDK_SCROLL_LEFT: wheel.delta_x = 1.0f; break;
            case GDK_SCROLL_RIGHT: wheel.delta_x = -1.0f; break;
            case GDK_SCROLL_SMOOTH:
                // GDK's smooth deltas grow down and right, in wheel steps.
                wheel.delta_x = static_cast<float>(-event->delta_x);
                wheel.delta_y = static_cast<float>(-event->delta_y);
                break;
        }
        // A smooth event with both deltas zero is not pushed.
        if (wheel.delta_x != 0.0f || wheel.delta_y != 0.0f) window->push(wheel);
    } catch (...) {
    }
    return TRUE;
}

}  // namespace brindova::platform::linux_gtk
