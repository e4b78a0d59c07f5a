/*
 * Paints the window icon in code as a square RGBA image of `WINDOW_ICON_SIDE` pixels. The picture
 * has a rounded dark background, four rounded cell outlines in the slots' default colours, and a
 * centre disc. `window_icon_image` takes 4 x 4 samples per pixel from `sample_at`, which paints
 * the shapes back to front. It averages their colour, weighted by opacity, and uses the share of
 * covered samples as alpha.
 */
#include "app/window_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "common/slot_defaults.h"

namespace brindova {
namespace {

struct Color {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
};

constexpr Color from_rgb(Rgb rgb) {
    return Color{static_cast<float>(rgb.r) / 255.0f, static_cast<float>(rgb.g) / 255.0f,
                 static_cast<float>(rgb.b) / 255.0f};
}

constexpr Color from_hex(unsigned value) {
    return from_rgb(Rgb{static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
                        static_cast<std::uint8_t>(value)});
}

struct RoundedRect {
    float left = 0.0f;
    float top = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float radius = 0.0f;

    // Clamps the point into the rectangle shrunk by the radius; only in a corner is the nearest
    // point apart, e.g. a 0..10 box with radius 2 rejects (0.5, 0.5), whose squared distance to
    // (2, 2) is 4.5 > 4.
    bool contains(float x, float y) const {
        if (x < left || x > right || y < top || y > bottom) return false;
        const float nearest_x = std::clamp(x, left + radius, right - radius);
        const float nearest_y = std::clamp(y, top + radius, bottom - radius);
        const float dx = x - nearest_x;
        const float dy = y - nearest_y;
        return dx * dx + dy * dy <= radius * radius;
    }

    // The radius shrinks with the edges so the inner corners stay concentric, never going below
    // zero.
    RoundedRect inset(float amount) const {
        return {left + amount, top + amount, right - amount, bottom - amount,
                std::max(0.0f, radius - amount)};
    }
};

bool in_disc(float x, float y, float cx, float cy, float radius) {
    const float dx = x - cx;
    const float dy = y - cy;
    return dx * dx + dy * dy <= radius * radius;
}

constexpr float SIDE = static_cast<float>(WINDOW_ICON_SIDE);
constexpr float CENTER = SIDE / 2.0f;
constexpr float CELL_MARGIN = 7.0f;
constexpr float CELL_GAP = 2.0f;
constexpr float STROKE = 3.0f;

constexpr Color BACKGROUND = from_hex(0x151821);
// The four cells wear the slots' default colours, and the emblem the first.
constexpr std::array<Color, SLOT_COUNT> SLOT_COLORS = {
    from_rgb(default_slot_palette_entry(0).color), from_rgb(default_slot_palette_entry(1).color),
    from_rgb(default_slot_palette_entry(2).color), from_rgb(default_slot_palette_entry(3).color)};
constexpr Color EMBLEM_RED = SLOT_COLORS[0];
constexpr Color EMBLEM_WHITE = from_hex(0xFFFFFF);

// Even quadrants sit in the left column, quadrants 2 and 3 in the bottom row. For a side of 32,
// each cell is 8 wide, and the cells span 7..15 and 17..25, leaving the 2-unit gap.
RoundedRect cell_outline(std::size_t quadrant) {
    const float size = CENTER - CELL_MARGIN - CELL_GAP / 2.0f;
    const float left = (quadrant % 2 == 0) ? CELL_MARGIN : CENTER + CELL_GAP / 2.0f;
    const float top = (quadrant / 2 == 0) ? CELL_MARGIN : CENTER + CELL_GAP / 2.0f;
    return {left, top, left + size, top + size, 5.0f};
}

// The colour and opacity at one point of the picture, painted back to front.
struct Sample {
    Color color;
    float alpha = 0.0f;
};

// Points outside the background stay fully transparent. Inside it, alpha is 1 and later shapes
// only overwrite the colour.
Sample sample_at(float x, float y) {
    Sample sample;
    const RoundedRect background{0.0f, 0.0f, SIDE, SIDE, 12.0f};
    if (!background.contains(x, y)) return sample;
    sample = {BACKGROUND, 1.0f};
    for (std::size_t quadrant = 0; quadrant < SLOT_COLORS.size(); ++quadrant) {
        const RoundedRect outer = cell_outline(quadrant);
        // Only the band between the outline and its inset by `STROKE` is coloured, so each cell's
        // interior shows the background.
        if (outer.contains(x, y) && !outer.inset(STROKE).contains(x, y)) {
            sample.color = SLOT_COLORS[quadrant];
        }
    }
    if (in_disc(x, y, CENTER, CENTER, 7.0f)) sample.color = EMBLEM_RED;
    if (in_disc(x, y, CENTER, CENTER, 3.0f)) sample.color = EMBLEM_WHITE;
    return sample;
}

// Clamps to 0..1 and rounds, e.g. 0.625 gives 159.
std::uint8_t to_byte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

platform::IconRgba window_icon_image() {
    // 4 x 4 samples per pixel smooth the round edges.
    constexpr int SAMPLES = 4;
    platform::IconRgba icon;
    icon.width = WINDOW_ICON_SIDE;
    icon.height = WINDOW_ICON_SIDE;
    icon.rgba.reserve(std::size_t{WINDOW_ICON_SIDE} * WINDOW_ICON_SIDE * 4);
    for (std::uint32_t row = 0; row < WINDOW_ICON_SIDE; ++row) {
        for (std::uint32_t column = 0; column < WINDOW_ICON_SIDE; ++column) {
            Color premultiplied;
            float alpha = 0.0f;
            for (int sy = 0; sy < SAMPLES; ++sy) {
                for (int sx = 0; sx < SAMPLES; ++sx) {
                    // Samples sit at offsets 0.125, 0.375, 0.625 and 0.875 within the pixel.
                    const float x = static_cast<float>(column) + (static_cast<float>(sx) + 0.5f) / SAMPLES;
                    const float y = static_cast<float>(row) + (static_cast<float>(sy) + 0.5f) / SAMPLES;
                    const Sample sample = sample_at(x, y);
                    premultiplied.r += sample.color.r * sample.alpha;
                    premultiplied.g += sample.color.g * sample.alpha;
                    premultiplied.b += sample.color.b * sample.alpha;
                    alpha += sample.alpha;
                }
            }
            // E.g. 10 of 16 samples inside gives an alpha of 0.625. Dividing by the summed alpha
            // keeps edge pixels at full colour, and an empty pixel divides by 1 to give black.
            const float coverage = alpha / (SAMPLES * SAMPLES);
            const float divisor = alpha > 0.0f ? alpha : 1.0f;
            icon.rgba.push_back(to_byte(premultiplied.r / divisor));
            icon.rgba.push_back(to_byte(premultiplied.g / divisor));
            icon.rgba.push_back(to_byte(premultiplied.b / divisor));
            icon.rgba.push_back(to_byte(coverage));
        }
    }
    return icon;
}

}  // namespace brindova
