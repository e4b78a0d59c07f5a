#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"

namespace brindova::platform {

using WindowId = std::uint64_t;

struct IconRgba {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> rgba;  // rows from the top, 4 bytes per pixel
};

struct WindowAttributes {
    std::string title;
    LogicalSize inner_size{1366.0, 820.0};
    LogicalSize min_inner_size{960.0, 600.0};
    bool maximized = true;
    std::optional<IconRgba> icon;
};

enum class CursorShape : std::uint8_t {
    Arrow, TextInput, ResizeAll, ResizeNS, ResizeEW, ResizeNESW, ResizeNWSE, Hand, NotAllowed, Hidden,
};

// The main window. Shared between the shell and its presentation surface.
class Window {
public:
    virtual ~Window() = default;

    virtual WindowId id() const = 0;
    virtual PhysicalSize inner_size() const = 0;
    virtual double scale_factor() const = 0;
    // Several requests before the redraw event arrives give one redraw.
    virtual void request_redraw() = 0;
    virtual void set_title(std::string_view title) = 0;
    // Brings the window to the foreground when it is visible, not minimised
    // and not already in front.
    virtual void focus_window() = 0;
    virtual void set_cursor(CursorShape shape) = 0;
    virtual std::optional<std::string> clipboard_text() = 0;
    virtual void set_clipboard_text(std::string_view text) = 0;
};

}  // namespace brindova::platform
