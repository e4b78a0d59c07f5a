#pragma once

// Paints one shape into one rectangle of the pixel buffer.

#include <cstdint>

#include "render/raster_types.h"

namespace brindova::render {

struct PixelTarget {
    std::uint32_t* pixels = nullptr;
    std::int64_t stride = 0;  // pixels per row
};

// Paints the part of `shape` inside `area` (which must lie inside the
// shape's bounds and the buffer). `triangle` is the shape's triangle when it
// is one.
void paint_shape(const Shape& shape, const Triangle* triangle, const IRect& area, const PixelTarget& target);

// Fills `area` with one opaque colour.
void fill_rect(const IRect& area, std::uint32_t color, const PixelTarget& target);

// The same, bypassing the caches: for pixels that nothing reads or paints
// over in this frame. Call finish_streaming_fills() before the buffer is
// handed on.
void fill_rect_streaming(const IRect& area, std::uint32_t color, const PixelTarget& target);
void finish_streaming_fills();

// Whether every pixel centre of `area` lies inside the triangle.
bool triangle_covers(const Triangle& triangle, const IRect& area);
// Whether no pixel centre of `area` lies inside the triangle (a quick test
// against each edge alone; it may answer false for an area that is missed).
bool triangle_misses(const Triangle& triangle, const IRect& area);

}  // namespace brindova::render
