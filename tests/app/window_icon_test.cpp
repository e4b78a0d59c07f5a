/*
 * Checks the generated window icon: a 64 by 64 RGBA image with transparent corners, an opaque
 * centre and top middle, and each quadrant holding one of four opaque colours. pixel_at reads a
 * pixel's four bytes from the row-major byte array, and quadrant_has scans one half-by-half square
 * for an exact opaque colour.
 */
#include "app/window_icon.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

namespace brindova {
namespace {

struct Pixel {
    std::uint8_t r, g, b, a;
};

Pixel pixel_at(const platform::IconRgba& icon, std::uint32_t x, std::uint32_t y) {
    // Four bytes per pixel in rows of width pixels, so (63, 0) starts at byte 252 and (0, 1) at
    // byte 256.
    const std::size_t at = (std::size_t{y} * icon.width + x) * 4;
    return {icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2], icon.rgba[at + 3]};
}

// Whether the opaque colour occurs somewhere in the quadrant.
bool quadrant_has(const platform::IconRgba& icon, std::uint32_t qx, std::uint32_t qy, std::uint32_t rgb) {
    // Width serves for both axes, so the icon must be square; with width 64, quadrant (1, 1)
    // covers x and y from 32 to 63.
    const std::uint32_t half = icon.width / 2;
    for (std::uint32_t y = qy * half; y < (qy + 1) * half; ++y) {
        for (std::uint32_t x = qx * half; x < (qx + 1) * half; ++x) {
            const Pixel p = pixel_at(icon, x, y);
            // rgb is packed as 0xRRGGBB, so 0x43A047 gives r 0x43, g 0xA0 and b 0x47; a partly
            // transparent pixel never matches.
            if (p.a == 255 && p.r == (rgb >> 16 & 0xFF) && p.g == (rgb >> 8 & 0xFF) && p.b == (rgb & 0xFF)) {
                return true;
            }
        }
    }
    return false;
}

TEST(WindowIcon, IsSixtyFourSquareRgba) {
    const platform::IconRgba icon = window_icon_image();
    EXPECT_EQ(icon.width, 64u);
    EXPECT_EQ(icon.height, 64u);
    // 64 × 64 pixels × 4 bytes = 16384.
    EXPECT_EQ(icon.rgba.size(), 16384u);
}

TEST(WindowIcon, CornersAreTransparentAndCentreIsOpaque) {
    const platform::IconRgba icon = window_icon_image();
    for (const auto& [x, y] : std::array<std::array<std::uint32_t, 2>, 4>{{{0, 0}, {63, 0}, {0, 63}, {63, 63}}}) {
        EXPECT_EQ(pixel_at(icon, x, y).a, 0) << x << "," << y;
    }
    EXPECT_EQ(pixel_at(icon, 32, 32).a, 255);
    EXPECT_EQ(pixel_at(icon, 32, 2).a, 255);
}

TEST(WindowIcon, EachDefaultSlotColourSitsInItsQuadrant) {
    const platform::IconRgba icon = window_icon_image();
    struct Case {
        std::uint32_t qx, qy, rgb;
    };
    const Case cases[] = {{0, 0, 0xE53935}, {1, 0, 0x43A047}, {0, 1, 0x1E88E5}, {1, 1, 0xFFB300}};
    for (const Case& c : cases) {
        EXPECT_TRUE(quadrant_has(icon, c.qx, c.qy, c.rgb)) << std::hex << c.rgb;
    }
    // Green belongs to the top right only.
    EXPECT_FALSE(quadrant_has(icon, 0, 1, 0x43A047));
}

}  // namespace
}  // namespace brindova
