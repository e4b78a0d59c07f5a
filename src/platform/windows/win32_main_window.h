#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "common/result.h"
#include "platform/window.h"
#include "platform/windows/win32_loop_state.h"

namespace brindova::platform::win32 {

// The main window: a top-level Win32 window that shows the interface's pixels
// and holds the browsers' host windows as children (WS_CLIPCHILDREN keeps the
// interface's painting off them).
class Win32MainWindow final : public Window, public std::enable_shared_from_this<Win32MainWindow> {
public:
    static Result<std::shared_ptr<Win32MainWindow>> create(std::shared_ptr<LoopState> loop,
                                                           const WindowAttributes& attributes);
    ~Win32MainWindow() override;
    Win32MainWindow(const Win32MainWindow&) = delete;
    Win32MainWindow& operator=(const Win32MainWindow&) = delete;

    WindowId id() const override { return id_; }
    PhysicalSize inner_size() const override;
    double scale_factor() const override;
    void request_redraw() override;
    void set_title(std::string_view title) override;
    void focus_window() override;
    void set_cursor(CursorShape shape) override;
    std::optional<std::string> clipboard_text() override;
    void set_clipboard_text(std::string_view text) override;

    // Shows `pixels` (BGRX, stride = width) from now on and paints `damaged`
    // (everything when empty). The pixels are not copied: the caller keeps
    // them unchanged until the next call, or calls forget_pixels first.
    void show_pixels(std::span<const std::uint32_t> pixels, PhysicalSize size, std::span<const PixelRect> damaged);
    void forget_pixels();

    HWND handle() const { return window_; }

    // Called whenever the window moves on the screen; `owner` names the
    // listener for its removal.
    void add_move_listener(const void* owner, std::function<void()> listener);
    void remove_move_listener(const void* owner);

private:
    Win32MainWindow(std::shared_ptr<LoopState> loop, WindowId id, const WindowAttributes& attributes);
    static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);

    void push(WindowEvent event);
    void report_modifiers();
    void report_pointer(double x, double y);
    void handle_key(UINT message, WPARAM wparam, LPARAM lparam);
    void handle_button(MouseButton button, bool pressed, LPARAM lparam);
    void report_size();
    void handle_character(wchar_t character);
    void paint();
    void blit(HDC dc, const RECT& part) const;
    UINT dpi() const;

    std::shared_ptr<LoopState> loop_;
    WindowId id_;
    HWND window_ = nullptr;
    HICON icon_ = nullptr;
    LogicalSize min_inner_size_;
    CursorShape cursor_ = CursorShape::Arrow;
    Modifiers modifiers_;
    PhysicalSize reported_size_;
    std::optional<std::pair<double, double>> last_pointer_;
    bool tracking_leave_ = false;
    bool in_size_move_ = false;
    int buttons_held_ = 0;
    wchar_t pending_high_surrogate_ = 0;
    std::vector<std::pair<const void*, std::function<void()>>> move_listeners_;
    std::span<const std::uint32_t> shown_;
    PhysicalSize shown_size_;
};

}  // namespace brindova::platform::win32
