#include "render/tile_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/pixel_math.h"

namespace brindova::render {
namespace {

constexpr std::int64_t kHalf = kSubpixelScale / 2;

std::int64_t pixel_center(std::int32_t i) { return std::int64_t{i} * kSubpixelScale + kHalf; }

std::uint32_t* row_at(const PixelTarget& target, std::int32_t x, std::int32_t y) {
    return target.pixels + std::int64_t{y} * target.stride + x;
}

void blend_span(std::uint32_t* dst, std::int32_t count, PremultipliedSource src) {
    for (std::int32_t i = 0; i < count; ++i) dst[i] = blend_premultiplied(dst[i], src);
}

void paint_span(std::uint32_t* dst, std::int32_t count, std::uint32_t color) {
    if ((color >> 24) == 0xFFu) {
        std::fill_n(dst, count, color);
    } else {
        blend_span(dst, count, premultiply(color));
    }
}

void paint_fill(const Shape& shape, const IRect& area, const PixelTarget& target) {
    if (shape.opaque) {
        fill_rect(area, shape.color, target);
        return;
    }
    const PremultipliedSource src = premultiply(shape.color);
    const std::int32_t width = area.x1 - area.x0;
    for (std::int32_t y = area.y0; y < area.y1; ++y) blend_span(row_at(target, area.x0, y), width, src);
}

std::int32_t texel_of(double origin, double step, std::int32_t pixel, std::int32_t size) {
    return texel_index(origin + step * (static_cast<double>(pixel) + 0.5), size);
}

void paint_textured_rect(const Shape& shape, const IRect& area, const PixelTarget& target) {
    const Texture& tex = *shape.texture;
    std::array<std::int32_t, 256> columns{};
    for (std::int32_t x0 = area.x0; x0 < area.x1; x0 += static_cast<std::int32_t>(columns.size())) {
        const std::int32_t run = std::min<std::int32_t>(area.x1 - x0, static_cast<std::int32_t>(columns.size()));
        for (std::int32_t i = 0; i < run; ++i) {
            columns[static_cast<std::size_t>(i)] = texel_of(shape.u_origin, shape.u_step, x0 + i, tex.width);
        }
        for (std::int32_t y = area.y0; y < area.y1; ++y) {
            const std::int32_t ty = texel_of(shape.v_origin, shape.v_step, y, tex.height);
            std::uint32_t* dst = row_at(target, x0, y);
            const std::size_t row = static_cast<std::size_t>(ty) * static_cast<std::size_t>(tex.width);
            if (tex.white) {
                const std::uint8_t* coverage = tex.alpha.data() + row;
                const std::uint32_t alpha = shape.color >> 24;
                const std::uint32_t rgb = shape.color & 0x00FFFFFFu;
                for (std::int32_t i = 0; i < run; ++i) {
                    const std::uint32_t a = mul8(alpha, coverage[columns[static_cast<std::size_t>(i)]]);
                    if (a == 0) continue;
                    dst[i] = (a == 255) ? (rgb | 0xFF000000u) : blend_over(dst[i], rgb | (a << 24));
                }
            } else {
                const std::uint32_t* texels = tex.texels.data() + row;
                for (std::int32_t i = 0; i < run; ++i) {
                    const std::uint32_t src = modulate(shape.color, texels[columns[static_cast<std::size_t>(i)]]);
                    dst[i] = blend_over(dst[i], src);
                }
            }
        }
    }
}

// The pixels [first, last) of row `y` inside all three edges, within [lo, hi).
struct Span {
    std::int32_t first = 0;
    std::int32_t last = 0;
};

Span row_span(const Triangle& tri, std::int32_t y, std::int32_t lo, std::int32_t hi) {
    const std::int64_t cy = pixel_center(y);
    Span span{lo, hi};
    for (const Triangle::Edge& e : tri.edges) {
        const std::int64_t k = e.dx * (cy - e.ay) + e.bias;  // value where x == ax
        if (e.dy == 0) {
            if (k < 0) return {lo, lo};
            continue;
        }
        // at(x) = k - dy * (x - ax) >= 0 solves to x against ax + k / dy.
        auto inside = [&](std::int32_t px) { return k - e.dy * (pixel_center(px) - e.ax) >= 0; };
        const double boundary = (static_cast<double>(e.ax) + static_cast<double>(k) / static_cast<double>(e.dy) -
                                 static_cast<double>(kHalf)) / static_cast<double>(kSubpixelScale);
        if (e.dy < 0) {
            // Inside from some pixel on: find the first.
            std::int32_t first = static_cast<std::int32_t>(
                std::clamp(std::ceil(boundary), static_cast<double>(span.first), static_cast<double>(span.last)));
            while (first > span.first && inside(first - 1)) --first;
            while (first < span.last && !inside(first)) ++first;
            span.first = first;
        } else {
            // Inside up to some pixel: find the end.
            std::int32_t last = static_cast<std::int32_t>(
                std::clamp(std::floor(boundary) + 1.0, static_cast<double>(span.first), static_cast<double>(span.last)));
            while (last < span.last && inside(last)) ++last;
            while (last > span.first && !inside(last - 1)) --last;
            span.last = last;
        }
        if (span.first >= span.last) return {lo, lo};
    }
    return span;
}

std::uint32_t channel(float v) { return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

void paint_shaded_span(const Shape& shape, const Triangle& tri, std::uint32_t* dst, std::int32_t y, Span span) {
    const double dy = static_cast<double>(y) + 0.5 - tri.oy;
    const double dx = static_cast<double>(span.first) + 0.5 - tri.ox;
    std::array<double, 6> start_exact{};
    std::array<float, 6> start{};
    for (std::size_t k = 0; k < 6; ++k) {
        start_exact[k] = static_cast<double>(tri.base[k]) + static_cast<double>(tri.ddy[k]) * dy +
                         static_cast<double>(tri.ddx[k]) * dx;
        start[k] = static_cast<float>(start_exact[k]);
    }
    const Texture* tex = shape.texture;
    const std::int32_t count = span.last - span.first;
    for (std::int32_t i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        std::uint32_t color = (channel(start[3] + tri.ddx[3] * fi) << 24) |
                              (channel(start[2] + tri.ddx[2] * fi) << 16) |
                              (channel(start[1] + tri.ddx[1] * fi) << 8) | channel(start[0] + tri.ddx[0] * fi);
        if (tex != nullptr) {
            // Texture coordinates in double: a texel boundary is a hard edge.
            const double u = start_exact[4] + static_cast<double>(tri.ddx[4]) * static_cast<double>(i);
            const double v = start_exact[5] + static_cast<double>(tri.ddx[5]) * static_cast<double>(i);
            color = modulate(color, tex->texel(texel_index(u, tex->width), texel_index(v, tex->height)));
        }
        const std::uint32_t a = color >> 24;
        if (a == 0) continue;
        dst[i] = (a == 255) ? color : blend_over(dst[i], color);
    }
}

void paint_triangle(const Shape& shape, const Triangle& tri, const IRect& area, const PixelTarget& target) {
    const bool flat = tri.uniform_color && (tri.uniform_uv || shape.texture == nullptr);
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        const Span span = row_span(tri, y, area.x0, area.x1);
        if (span.first >= span.last) continue;
        std::uint32_t* dst = row_at(target, span.first, y);
        if (flat) {
            paint_span(dst, span.last - span.first, shape.color);
        } else {
            paint_shaded_span(shape, tri, dst, y, span);
        }
    }
}

// The least and greatest value of an edge function over the pixel centres
// of a rectangle: a linear function takes them at corners.
std::pair<std::int64_t, std::int64_t> edge_range(const Triangle::Edge& e, const IRect& area) {
    const std::int64_t xs[2] = {pixel_center(area.x0), pixel_center(area.x1 - 1)};
    const std::int64_t ys[2] = {pixel_center(area.y0), pixel_center(area.y1 - 1)};
    std::int64_t lo = e.at(xs[0], ys[0]);
    std::int64_t hi = lo;
    for (std::int64_t x : xs) {
        for (std::int64_t y : ys) {
            const std::int64_t v = e.at(x, y);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    return {lo, hi};
}

}  // namespace

void fill_rect(const IRect& area, std::uint32_t color, const PixelTarget& target) {
    const std::int32_t width = area.x1 - area.x0;
    for (std::int32_t y = area.y0; y < area.y1; ++y) std::fill_n(row_at(target, area.x0, y), width, color);
}

bool triangle_covers(const Triangle& triangle, const IRect& area) {
    for (const Triangle::Edge& e : triangle.edges) {
        if (edge_range(e, area).first < 0) return false;
    }
    return true;
}

bool triangle_misses(const Triangle& triangle, const IRect& area) {
    for (const Triangle::Edge& e : triangle.edges) {
        if (edge_range(e, area).second < 0) return true;
    }
    return false;
}

void paint_shape(const Shape& shape, const Triangle* triangle, const IRect& area, const PixelTarget& target) {
    switch (shape.kind) {
        case ShapeKind::Fill:
            paint_fill(shape, area, target);
            break;
        case ShapeKind::TexturedRect:
            paint_textured_rect(shape, area, target);
            break;
        case ShapeKind::Triangle:
            if (triangle != nullptr) paint_triangle(shape, *triangle, area, target);
            break;
    }
}

}  // namespace brindova::render
