#pragma once

#include <cstdint>

namespace brindova::platform {

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool operator==(const PhysicalSize&) const = default;
};

struct LogicalSize {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const LogicalSize&) const = default;
};

// A place inside the main window's client area in logical points; the backend
// scales it by the window's scale factor.
struct LogicalBounds {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t width = 1;
    std::uint32_t height = 1;
    bool operator==(const LogicalBounds&) const = default;
};

// A rectangle of physical pixels, used to tell a surface which part changed.
struct PixelRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct Rgba8 {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
    std::uint8_t a = 255;
    bool operator==(const Rgba8&) const = default;
};

}  // namespace brindova::platform
