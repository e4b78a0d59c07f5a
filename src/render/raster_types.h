#pragma once

// What the renderer works on after reading ImGui's draw data: shapes in
// pixel space, each with the pixels it may touch.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace brindova::render {

// Vertex positions are snapped to 1/256 of a pixel, so that coverage is
// decided exactly in integers and two triangles that share an edge never
// both paint (nor both miss) a pixel on it.
inline constexpr int SUBPIXEL_BITS = 8;
inline constexpr std::int64_t SUBPIXEL_SCALE = 1 << SUBPIXEL_BITS;
// Triangles reaching beyond this many pixels from the origin are clipped to
// it first, which keeps every edge function inside 64 bits.
inline constexpr double GUARD_BAND = 1 << 20;

// Half-open pixel rectangle [x0, x1) x [y0, y1).
struct IRect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;

    bool empty() const { return x0 >= x1 || y0 >= y1; }
    IRect intersect(const IRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
    bool contains(const IRect& o) const {
        return o.x0 >= x0 && o.y0 >= y0 && o.x1 <= x1 && o.y1 <= y1;
    }
};

struct Texture {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> alpha;    // coverage, used when `white` is set
    std::vector<std::uint32_t> texels;  // 0xAARRGGBB, straight alpha
    bool white = true;                  // every texel's colour is white

    std::uint32_t texel(std::int32_t x, std::int32_t y) const {
        return texels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

// Nearest texel for a texture coordinate: texel i covers [i, i + 1) / size;
// coordinates outside [0, 1] clamp to the edge. The coordinate is first
// rounded to 1/256 of a texel, as GPUs do, so that a pixel centre that falls
// on a texel boundary picks the same texel however the coordinate was
// interpolated.
inline std::int32_t texel_index(double coordinate, std::int32_t size) {
    // Subtexels plus a half, truncated: floor for the non-negative values
    // that remain after the first test (which also catches NaN).
    const double subtexels = coordinate * static_cast<double>(size) * 256.0 + 0.5;
    if (!(subtexels >= 256.0)) return 0;
    if (subtexels >= static_cast<double>(size) * 256.0) return size - 1;
    return static_cast<std::int32_t>(static_cast<std::int64_t>(subtexels) >> 8);
}

// floor(v) limited to [lo, hi], without a call into the maths library.
inline std::int32_t clamped_floor(double v, std::int32_t lo, std::int32_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (v >= static_cast<double>(hi)) return hi;
    auto t = static_cast<std::int64_t>(v);
    if (static_cast<double>(t) > v) --t;
    return static_cast<std::int32_t>(t);
}

// A triangle after set-up: integer edge functions for coverage and plane
// equations for colour and texture coordinates.
struct Triangle {
    struct Edge {
        std::int64_t ax = 0, ay = 0;  // a point on the edge, in subpixels
        std::int64_t dx = 0, dy = 0;  // its direction, in subpixels
        std::int64_t bias = 0;        // 0 where the fill rule includes the edge, -1 where not
        // Where the edge crosses the row of pixel centres y, roughly, in
        // pixels: crossing_at_0 + crossing_step * y (dy != 0 only).
        double crossing_at_0 = 0.0;
        double crossing_step = 0.0;
        // > = 0 for points on the triangle's side, in subpixels squared.
        std::int64_t at(std::int64_t x, std::int64_t y) const {
            return dx * (y - ay) - dy * (x - ax) + bias;
        }
    };
    Edge edges[3];
    // Value of each attribute at pixel (x, y) is base + ddx * (x + 0.5 - ox) + ddy * (y + 0.5 - oy).
    double ox = 0.0, oy = 0.0;
    float base[6] = {};  // blue, green, red, alpha (0..255), u, v
    float ddx[6] = {};
    float ddy[6] = {};
    bool uniform_color = false;  // all vertices have the same colour
    bool uniform_uv = false;     // all vertices have the same texture coordinate
};

// A texture coordinate that depends on one pixel axis only:
// origin + step * (i + 0.5) for pixel column (or row) i.
struct AxisMap {
    double origin = 0.0;
    double step = 0.0;
    bool along_y = false;
};

enum class ShapeKind : std::uint8_t {
    Fill,           // one colour over `bounds`
    TexturedRect,   // axis-aligned, one colour, texture mapped per column and row
    Triangle,       // anything else
};

struct Shape {
    ShapeKind kind = ShapeKind::Fill;
    bool opaque = false;       // every pixel it paints is replaced outright
    IRect bounds;              // pixels it may paint: coverage, clip and buffer intersected
    std::uint32_t color = 0;   // 0xAARRGGBB; Fill and TexturedRect
    const Texture* texture = nullptr;  // TexturedRect and Triangle; null = white
    // TexturedRect: each texture coordinate follows one axis.
    AxisMap u_map;
    AxisMap v_map;
    std::uint32_t triangle = 0;  // index into the frame's triangles
    std::uint64_t hash = 0;      // everything that decides its pixels
};

}  // namespace brindova::render
