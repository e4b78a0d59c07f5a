#pragma once

// Turns ImGui draw data into shapes in pixel space: quads that are
// axis-aligned rectangles become fills or textured rectangles, everything
// else set-up triangles. Each shape carries the pixels it may touch and a
// hash of everything that decides those pixels.

#include <cstdint>
#include <vector>

#include <imgui.h>

#include "render/raster_types.h"

namespace brindova::render {

struct FrameShapes {
    std::vector<Shape> shapes;
    std::vector<Triangle> triangles;

    void clear() {
        shapes.clear();
        triangles.clear();
    }
};

struct TextureBinding {
    ImTextureID id = nullptr;
    const Texture* texture = nullptr;
};

// Appends the shapes of `data` in drawing order. `buffer` is the whole pixel
// buffer; nothing outside it is kept.
void scan_draw_data(const ImDrawData& data, const TextureBinding& font, const IRect& buffer,
                    FrameShapes& out);

// Pixel range [first, last) whose centres lie inside [lo, hi), for
// coordinates in pixels; the same rule as the triangle fill rule.
IRect pixel_rect_from_bounds(double x_lo, double y_lo, double x_hi, double y_hi);

}  // namespace brindova::render
