#include "render/tile_painter.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "render/pixel_math.h"

namespace brindova::render {
namespace {

constexpr std::int64_t HALF = SUBPIXEL_SCALE / 2;
// Widest area a per-column colour table serves (a tile's width).
constexpr std::int32_t MAX_COLUMNS = 64;

std::int64_t pixel_center(std::int32_t i) { return std::int64_t{i} * SUBPIXEL_SCALE + HALF; }

std::uint32_t* row_at(const PixelTarget& target, std::int32_t x, std::int32_t y) {
    return target.pixels + std::int64_t{y - target.origin_y} * target.stride + (x - target.origin_x);
}

// blend_over of one colour onto a run of pixels, with the colour's channels
// premultiplied once: channel by channel on bytes in 16-bit lanes, which the
// compiler turns into vector code.
void blend_span(std::uint32_t* dst, std::int32_t count, PremultipliedSource src) {
    const std::uint16_t inverse = static_cast<std::uint16_t>(src.inverse_alpha);
    // Blue, green, red: colour times alpha plus rounding; alpha: 255 whatever
    // the destination holds (255 * 255 + 128 through div255 gives 255).
    const std::uint16_t add[4] = {static_cast<std::uint16_t>(src.rb & 0xFFFFu),
                                  static_cast<std::uint16_t>(src.g),
                                  static_cast<std::uint16_t>(src.rb >> 16), static_cast<std::uint16_t>(255 * 255 + 128)};
    const std::uint16_t mul[4] = {inverse, inverse, inverse, 0};
    auto* bytes = reinterpret_cast<std::uint8_t*>(dst);
    const std::size_t n = static_cast<std::size_t>(count) * 4;
    for (std::size_t i = 0; i < n; i += 4) {
        for (std::size_t c = 0; c < 4; ++c) {
            const auto x = static_cast<std::uint16_t>(bytes[i + c] * mul[c] + add[c]);
            bytes[i + c] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(x + (x >> 8)) >> 8);
        }
    }
}

void paint_span(std::uint32_t* dst, std::int32_t count, std::uint32_t color) {
    if ((color >> 24) == 0) return;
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

// Offset into the texture contributed by pixel column (or row) i: the
// texel column of a coordinate along that axis, or the texel row times the
// width.
std::size_t texel_offset(const AxisMap& map, bool is_u, std::int32_t i, const Texture& tex) {
    const double coordinate = map.origin + map.step * (static_cast<double>(i) + 0.5);
    return is_u ? static_cast<std::size_t>(texel_index(coordinate, tex.width))
                : static_cast<std::size_t>(texel_index(coordinate, tex.height)) * static_cast<std::size_t>(tex.width);
}

std::size_t axis_offset(const Shape& shape, bool along_y, std::int32_t i, const Texture& tex) {
    std::size_t offset = 0;
    if (shape.u_map.along_y == along_y) offset += texel_offset(shape.u_map, true, i, tex);
    if (shape.v_map.along_y == along_y) offset += texel_offset(shape.v_map, false, i, tex);
    return offset;
}

void paint_textured_rect(const Shape& shape, const IRect& area, const PixelTarget& target) {
    const Texture& tex = *shape.texture;
    std::array<std::size_t, 256> columns{};
    for (std::int32_t x0 = area.x0; x0 < area.x1; x0 += static_cast<std::int32_t>(columns.size())) {
        const std::int32_t run = std::min<std::int32_t>(area.x1 - x0, static_cast<std::int32_t>(columns.size()));
        for (std::int32_t i = 0; i < run; ++i) columns[static_cast<std::size_t>(i)] = axis_offset(shape, false, x0 + i, tex);
        for (std::int32_t y = area.y0; y < area.y1; ++y) {
            const std::size_t row = axis_offset(shape, true, y, tex);
            std::uint32_t* dst = row_at(target, x0, y);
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

// Narrows `span` to the pixels on the inner side of one edge: those from
// some pixel on (`inside_after`) or up to some pixel, which lies near
// `boundary` (an estimate; the exact integer test `inside` settles it).
// Returns whether any pixel is left.
template <typename Inside>
bool narrow_span(Span& span, bool inside_after, double boundary, Inside inside) {
    if (inside_after) {
        // ceil(b) == -floor(-b)
        std::int32_t first = -clamped_floor(-boundary, -span.last, -span.first);
        while (first > span.first && inside(first - 1)) --first;
        while (first < span.last && !inside(first)) ++first;
        span.first = first;
    } else {
        std::int32_t last = clamped_floor(boundary + 1.0, span.first, span.last);
        while (last < span.last && inside(last)) ++last;
        while (last > span.first && !inside(last - 1)) --last;
        span.last = last;
    }
    return span.first < span.last;
}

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
        // An estimate; the integer tests below settle the exact pixel.
        const double boundary = e.crossing_at_0 + e.crossing_step * static_cast<double>(y);
        if (!narrow_span(span, e.dy < 0, boundary, inside)) return {lo, lo};
    }
    return span;
}

// The pixels [first, last) of column `x` inside all three edges, within
// [lo, hi): the same test as row_span, solved for y.
Span column_span(const Triangle& tri, std::int32_t x, std::int32_t lo, std::int32_t hi) {
    const std::int64_t cx = pixel_center(x);
    const double half = static_cast<double>(HALF);
    const double scale = static_cast<double>(SUBPIXEL_SCALE);
    Span span{lo, hi};
    for (const Triangle::Edge& e : tri.edges) {
        const std::int64_t k = -e.dy * (cx - e.ax) + e.bias;  // value where y == ay
        if (e.dx == 0) {
            if (k < 0) return {lo, lo};
            continue;
        }
        // at(y) = k + dx * (y - ay) >= 0 solves to y against ay - k / dx.
        auto inside = [&](std::int32_t py) { return k + e.dx * (pixel_center(py) - e.ay) >= 0; };
        const double boundary =
            (static_cast<double>(e.ay) - static_cast<double>(k) / static_cast<double>(e.dx) - half) / scale;
        if (!narrow_span(span, e.dx > 0, boundary, inside)) return {lo, lo};
    }
    return span;
}

std::uint32_t channel(float v) { return static_cast<std::uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)); }

// Value of attribute k at pixel (x, y).
double attribute_at(const Triangle& tri, std::size_t k, std::int32_t x, std::int32_t y) {
    const double dy = static_cast<double>(y) + 0.5 - tri.oy;
    const double dx = static_cast<double>(x) + 0.5 - tri.ox;
    return static_cast<double>(tri.base[k]) + static_cast<double>(tri.ddy[k]) * dy + static_cast<double>(tri.ddx[k]) * dx;
}

// Attribute values at the first pixel of a span.
std::array<double, 6> span_start(const Triangle& tri, std::int32_t y, std::int32_t x) {
    std::array<double, 6> start{};
    for (std::size_t k = 0; k < 6; ++k) start[k] = attribute_at(tri, k, x, y);
    return start;
}

std::uint32_t texel_at(const Texture& tex, const Triangle& tri, std::int32_t x, std::int32_t y) {
    return tex.texel(texel_index(attribute_at(tri, 4, x, y), tex.width), texel_index(attribute_at(tri, 5, x, y), tex.height));
}

void put(std::uint32_t& dst, std::uint32_t color) {
    const std::uint32_t a = color >> 24;
    if (a == 0) return;
    dst = (a == 255) ? color : blend_over(dst, color);
}

// Only the alpha varies, as in ImGui's anti-aliased fringes; `color` is the
// colour of the vertices already multiplied by the one texel they sample.
void paint_alpha_span(const Triangle& tri, std::uint32_t color, std::uint32_t texel_alpha, std::uint32_t* dst,
                      std::int32_t y, Span span) {
    const float a0 = static_cast<float>(attribute_at(tri, 3, span.first, y));
    const float da = tri.ddx[3];
    const std::uint32_t rgb = color & 0x00FFFFFFu;
    const std::int32_t count = span.last - span.first;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t a = channel(a0 + da * static_cast<float>(i));
        if (texel_alpha != 255) a = mul8(a, texel_alpha);
        put(dst[i], rgb | (a << 24));
    }
}

// Colour varies per pixel; the texture is sampled at one texel for all of
// them, or per pixel when `texture` is given.
void paint_shaded_span(const Triangle& tri, std::uint32_t texel, const Texture* texture, std::uint32_t* dst,
                       std::int32_t y, Span span) {
    const std::array<double, 6> start_exact = span_start(tri, y, span.first);
    std::array<float, 4> start{};
    for (std::size_t k = 0; k < 4; ++k) start[k] = static_cast<float>(start_exact[k]);
    const std::int32_t count = span.last - span.first;
    for (std::int32_t i = 0; i < count; ++i) {
        const float fi = static_cast<float>(i);
        std::uint32_t color = (channel(start[3] + tri.ddx[3] * fi) << 24) |
                              (channel(start[2] + tri.ddx[2] * fi) << 16) |
                              (channel(start[1] + tri.ddx[1] * fi) << 8) | channel(start[0] + tri.ddx[0] * fi);
        if (texture != nullptr) {
            // Texture coordinates in double: a texel boundary is a hard edge.
            const double u = start_exact[4] + static_cast<double>(tri.ddx[4]) * static_cast<double>(i);
            const double v = start_exact[5] + static_cast<double>(tri.ddx[5]) * static_cast<double>(i);
            texel = texture->texel(texel_index(u, texture->width), texel_index(v, texture->height));
        }
        if (texel != 0xFFFFFFFFu) color = modulate(color, texel);
        put(dst[i], color);
    }
}

void paint_triangle(const Shape& shape, const Triangle& tri, const IRect& area, const PixelTarget& target) {
    const Texture* tex = shape.texture;
    const bool one_texel = tri.uniform_uv || tex == nullptr;
    const bool flat = tri.uniform_color && one_texel;
    std::uint32_t texel = 0xFFFFFFFFu;
    if (tex != nullptr && tri.uniform_uv) {
        texel = tex->texel(texel_index(tri.base[4], tex->width), texel_index(tri.base[5], tex->height));
    }
    // The vertices' colour without alpha, when only alpha varies.
    const bool alpha_only = one_texel && tri.ddx[0] == 0.0f && tri.ddy[0] == 0.0f && tri.ddx[1] == 0.0f &&
                            tri.ddy[1] == 0.0f && tri.ddx[2] == 0.0f && tri.ddy[2] == 0.0f;
    const std::uint32_t rgb = alpha_only ? modulate((channel(tri.base[2]) << 16) | (channel(tri.base[1]) << 8) |
                                                        channel(tri.base[0]) | 0xFF000000u,
                                                    texel | 0xFF000000u)
                                         : 0;
    // Texture coordinates that change only from row to row (ImGui's
    // textured lines running sideways): one texel per row; or only from
    // column to column (lines running up and down): one colour per column.
    const bool texel_per_row = !one_texel && tri.ddx[4] == 0.0f && tri.ddx[5] == 0.0f;
    const bool texel_per_column = !one_texel && !texel_per_row && tri.uniform_color && tri.ddy[4] == 0.0f &&
                                  tri.ddy[5] == 0.0f && area.x1 - area.x0 <= MAX_COLUMNS;
    std::array<std::uint32_t, MAX_COLUMNS> column_colors{};
    const std::uint32_t vertex_color = (channel(tri.base[3]) << 24) | (channel(tri.base[2]) << 16) |
                                       (channel(tri.base[1]) << 8) | channel(tri.base[0]);
    if (texel_per_column) {
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            column_colors[static_cast<std::size_t>(x - area.x0)] = modulate(vertex_color, texel_at(*tex, tri, x, area.y0));
        }
    }
    // A tall, narrow triangle whose colour changes from column to column
    // only (an anti-aliasing fringe along a vertical edge) is painted a
    // column at a time: one colour and one span per column instead of one
    // span search per row.
    const bool colour_per_column = one_texel && tri.ddy[0] == 0.0f && tri.ddy[1] == 0.0f &&
                                   tri.ddy[2] == 0.0f && tri.ddy[3] == 0.0f;
    if (colour_per_column && (area.y1 - area.y0) > 4 * (area.x1 - area.x0)) {
        for (std::int32_t x = area.x0; x < area.x1; ++x) {
            const Span span = column_span(tri, x, area.y0, area.y1);
            if (span.first >= span.last) continue;
            std::uint32_t color = flat ? shape.color : 0;
            if (!flat) {
                color = (channel(static_cast<float>(attribute_at(tri, 3, x, span.first))) << 24) |
                        (channel(static_cast<float>(attribute_at(tri, 2, x, span.first))) << 16) |
                        (channel(static_cast<float>(attribute_at(tri, 1, x, span.first))) << 8) |
                        channel(static_cast<float>(attribute_at(tri, 0, x, span.first)));
                if (texel != 0xFFFFFFFFu) color = modulate(color, texel);
            }
            if ((color >> 24) == 0) continue;
            for (std::int32_t y = span.first; y < span.last; ++y) put(*row_at(target, x, y), color);
        }
        return;
    }
    for (std::int32_t y = area.y0; y < area.y1; ++y) {
        const Span span = row_span(tri, y, area.x0, area.x1);
        if (span.first >= span.last) continue;
        std::uint32_t* dst = row_at(target, span.first, y);
        if (texel_per_column) {
            const std::uint32_t* colors = column_colors.data() + (span.first - area.x0);
            for (std::int32_t i = 0; i < span.last - span.first; ++i) put(dst[i], colors[i]);
        } else if (texel_per_row) {
            const std::uint32_t row_texel = texel_at(*tex, tri, span.first, y);
            if (tri.uniform_color) {
                paint_span(dst, span.last - span.first, modulate(vertex_color, row_texel));
            } else {
                paint_shaded_span(tri, row_texel, nullptr, dst, y, span);
            }
        } else if (flat) {
            paint_span(dst, span.last - span.first, shape.color);
        } else if (alpha_only) {
            paint_alpha_span(tri, rgb, texel >> 24, dst, y, span);
        } else {
            paint_shaded_span(tri, texel, one_texel ? nullptr : tex, dst, y, span);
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
