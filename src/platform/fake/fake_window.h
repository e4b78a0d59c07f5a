#pragma once

// A main window without a screen: it remembers what the program asked of it,
// and the test sets what the program reads (size, scale, clipboard).

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/window.h"

namespace brindova::platform::fake {

class FakeWindow final : public Window {
public:
    // The inner size starts as the attributes' logical size at scale 1.
    FakeWindow(WindowId id, WindowAttributes attributes);

    WindowId id() const override { return id_; }
    PhysicalSize inner_size() const override { return inner_size_; }
    double scale_factor() const override { return scale_factor_; }
    void request_redraw() override;
    void set_title(std::string_view title) override;
    void focus_window() override { ++focus_calls_; }
    void set_cursor(CursorShape shape) override;
    std::optional<std::string> clipboard_text() override { return clipboard_; }
    void set_clipboard_text(std::string_view text) override { clipboard_ = std::string(text); }

    // --- Set by the test ----------------------------------------------------
    void set_inner_size(PhysicalSize size) { inner_size_ = size; }
    void set_scale_factor(double scale) { scale_factor_ = scale; }
    // What the system clipboard holds (none: nothing readable as text).
    void set_clipboard(std::optional<std::string> text) { clipboard_ = std::move(text); }

    // --- Read by the test ---------------------------------------------------
    const WindowAttributes& attributes() const { return attributes_; }
    std::size_t redraw_requests() const { return redraw_requests_; }
    // Whether a redraw was requested since the last redraw event was taken.
    bool redraw_pending() const { return redraw_pending_; }
    // Clears the pending request, as delivering the redraw event would.
    bool take_redraw_request();
    const std::string& title() const { return title_; }
    std::size_t title_changes() const { return title_changes_; }
    std::size_t focus_calls() const { return focus_calls_; }
    std::optional<CursorShape> cursor() const { return cursor_; }

private:
    WindowId id_;
    WindowAttributes attributes_;
    PhysicalSize inner_size_;
    double scale_factor_ = 1.0;
    std::size_t redraw_requests_ = 0;
    bool redraw_pending_ = false;
    std::string title_;
    std::size_t title_changes_ = 0;
    std::size_t focus_calls_ = 0;
    std::optional<CursorShape> cursor_;
    std::optional<std::string> clipboard_;
};

}  // namespace brindova::platform::fake
