#pragma once

// Paints one shape into one rectangle of the pixel buffer.

#include <cstdint>

#include "render/raster_types.h"

namespace brindova::render {

// Where pixel (x, y) of the frame lives: pixels + (y - origin_y) * stride +
// (x - origin_x). The frame itself has origin 0, 0; a band buffer holding
// rows from origin_y on has its own.
struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    std::int64_t stride = 0;  // pixels per row
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
};

// Paints the part of `shape` inside `area` (which must lie inside the
// shape's bounds and the buffer). `triangle` is the shape's triangle when it
// is one.
void paint_shape(const Shape& shape, const Triangle* triangle, const IRect& area, const PixelTarget& target);

// Fills `area` with one opaque colour.
void fill_rect(const IRect& area, std::uint32_t color, const PixelTarget& target);

// Whether every pixel centre of `area` lies inside the triangle.
bool triangle_covers(const Triangle& triangle, const IRect& area);
// Whether no pixel centre of `area` lies inside the triangle (a quick test
// against each edge alone; it may answer false for an area that is missed).
bool triangle_misses(const Triangle& triangle, const IRect& area);

}  // namespace brindova::render
