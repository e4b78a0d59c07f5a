/*
 * Converts ImGui draw lists into pixel-space Shape records, reading each command's indices six or
 * three at a time. A triangle pair that forms an axis-aligned, one-colour rectangle with
 * axis-following texture coordinates becomes a Fill or a TexturedRect. Other triangles are dropped
 * when non-finite, clipped to the guard band when they pass it, snapped to subpixels and set up as
 * edges and attribute planes. Kept shapes carry a hash of what decides their pixels, and triangle
 * shapes index the Triangle appended with them.
 */
#include "render/draw_data_scan.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "render/pixel_math.h"

namespace brindova::render {
namespace {

// [SECTION] Hashing

class Hasher {
public:
    // A short dependency chain per word: this runs for every vertex of
    // every frame. It only has to tell frames apart, not resist attack.
    void add(std::uint64_t v) {
        // Xors in the word, multiplies by an odd constant, then folds the high bits down, so each
        // input bit spreads across the state and the order of words matters.
        h_ = (h_ ^ v) * 0xFF51AFD7ED558CCDull;
        h_ ^= h_ >> 29;
    }
    void add(std::int64_t v) { add(static_cast<std::uint64_t>(v)); }
    void add(std::int32_t v) { add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(v))); }
    void add(std::uint32_t v) { add(static_cast<std::uint64_t>(v)); }
    // Hashes the bit pattern, so 0.0f and -0.0f count as different values.
    void add(float v) { add(static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(v))); }
    void add(double v) { add(std::bit_cast<std::uint64_t>(v)); }
    void add(const void* p) { add(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p))); }
    void add(const IRect& r) {
        add(r.x0);
        add(r.y0);
        add(r.x1);
        add(r.y1);
    }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0x243F6A8885A308D3ull;
};

// [SECTION] Vertices in pixel space

struct PixelVertex {
    double x = 0.0, y = 0.0;  // pixels
    std::array<float, 6> attr{};  // blue, green, red, alpha, u, v
};

struct SnappedVertex {
    std::int64_t x = 0, y = 0;  // subpixels
    std::array<float, 6> attr{};
};

// Callers keep |pixels| within the guard band, so the value fits easily.
std::int64_t snap(double pixels) {
    // Scales to subpixels and adds a half, so the floor below rounds to the nearest subpixel, with
    // halves going up.
    const double scaled = pixels * static_cast<double>(SUBPIXEL_SCALE) + 0.5;
    auto whole = static_cast<std::int64_t>(scaled);
    // Example with a scale of 256: -0.003 px gives -0.268, which truncates to 0, so this step
    // lowers it to -1.
    if (static_cast<double>(whole) > scaled) --whole;  // floor, not truncation
    return whole;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    // Division truncates toward zero; when it leaves a remainder and the signs differ, step down.
    // Example: -3 / 2 gives -1 with remainder -1, so the result is -2.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

std::int64_t ceil_div(std::int64_t a, std::int64_t b) { return -floor_div(-a, b); }

std::int32_t clamp_to_i32(double v) {
    constexpr double lo = -2147483648.0;
    constexpr double hi = 2147483647.0;
    // NaN maps to 0; infinities and out-of-range values clamp to the int32 limits before the cast,
    // so the conversion stays defined.
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, lo, hi));
}

// Pixels whose centre (subpixel 128 + 256 i) lies in [lo, hi).
std::int32_t first_pixel_from(std::int64_t lo_subpixels) {
    // The first pixel whose centre is at or after the bound; with a scale of 256, 128 gives 0 and
    // 129 gives 1. Given an end bound, it returns the first pixel left out.
    return static_cast<std::int32_t>(ceil_div(lo_subpixels - SUBPIXEL_SCALE / 2, SUBPIXEL_SCALE));
}

bool in_guard_band(const PixelVertex& v) {
    return std::abs(v.x) <= GUARD_BAND && std::abs(v.y) <= GUARD_BAND;
}

std::uint32_t color_of(const std::array<float, 6>& attr) {
    auto channel = [&](std::size_t i) {
        return static_cast<std::uint32_t>(std::clamp(attr[i] + 0.5f, 0.0f, 255.0f));
    };
    // Reassembles attr's blue, green, red, alpha order into the buffer's 0xAARRGGBB layout.
    return (channel(3) << 24) | (channel(2) << 16) | (channel(1) << 8) | channel(0);
}

std::uint32_t sample(const Texture* texture, float u, float v) {
    // Without a texture the texel is opaque white, so modulate returns the vertex colour
    // unchanged.
    if (texture == nullptr) return 0xFFFFFFFFu;
    return texture->texel(texel_index(u, texture->width), texel_index(v, texture->height));
}

// [SECTION] The scanner

class Scanner {
public:
    Scanner(const TextureBinding& font, const IRect& buffer, FrameShapes& out)
        : font_(font), buffer_(buffer), out_(out) {}

    void scan(const ImDrawData& data) {
        const ImVec2 offset = data.DisplayPos;
        const ImVec2 scale = data.FramebufferScale;
        for (int l = 0; l < data.CmdListsCount; ++l) {
            const ImDrawList& list = *data.CmdLists[l];
            vertices_.resize(static_cast<std::size_t>(list.VtxBuffer.Size));
            for (int i = 0; i < list.VtxBuffer.Size; ++i) {
                const ImDrawVert& src = list.VtxBuffer.Data[i];
                PixelVertex& dst = vertices_[static_cast<std::size_t>(i)];
                // Positions go into double pixel space: subtract the display origin, then scale to
                // framebuffer pixels.
                dst.x = (static_cast<double>(src.pos.x) - static_cast<double>(offset.x)) *
                        static_cast<double>(scale.x);
                dst.y = (static_cast<double>(src.pos.y) - static_cast<double>(offset.y)) *
                        static_cast<double>(scale.y);
                // ImGui's colour is 0xAABBGGRR, so shifting by 16 gives blue; attr ends up as
                // blue, green, red, alpha, u, v.
                dst.attr = {static_cast<float>((src.col >> 16) & 0xFFu),
                            static_cast<float>((src.col >> 8) & 0xFFu),
                            static_cast<float>(src.col & 0xFFu), static_cast<float>(src.col >> 24),
                            src.uv.x, src.uv.y};
            }
            for (const ImDrawCmd& cmd : list.CmdBuffer) {
                if (cmd.UserCallback != nullptr) continue;
                scan_command(list, cmd, offset, scale);
            }
        }
    }

private:
    void scan_command(const ImDrawList& list, const ImDrawCmd& cmd, ImVec2 offset, ImVec2 scale) {
        auto to_pixels = [](float v, float off, float s) {
            return (static_cast<double>(v) - static_cast<double>(off)) * static_cast<double>(s);
        };
        // The clip rectangle goes through the same transform as the vertices and the same
        // pixel-centre rule, then is cut to the buffer.
        const IRect clip = pixel_rect_from_bounds(to_pixels(cmd.ClipRect.x, offset.x, scale.x),
                                                  to_pixels(cmd.ClipRect.y, offset.y, scale.y),
                                                  to_pixels(cmd.ClipRect.z, offset.x, scale.x),
                                                  to_pixels(cmd.ClipRect.w, offset.y, scale.y))
                               .intersect(buffer_);
        if (clip.empty()) return;
        // clip_ and texture_ must be set before any shape of this command is built, since try_rect
        // and set_up_triangle read them.
        clip_ = clip;
        // Only the font's id maps to a texture; any other id samples as untextured white.
        texture_ = (cmd.TextureId == font_.id) ? font_.texture : nullptr;

        const auto index_count = static_cast<std::size_t>(list.IdxBuffer.Size);
        const std::size_t first = cmd.IdxOffset;
        // Keeps the index range inside IdxBuffer: with 10 indices, IdxOffset 8 and ElemCount 6,
        // count is 2 and no triangle is read.
        const std::size_t count = std::min<std::size_t>(cmd.ElemCount, index_count - std::min(first, index_count));
        const ImDrawIdx* indices = list.IdxBuffer.Data + first;
        const std::size_t vertex_base = cmd.VtxOffset;
        auto vertex = [&](std::size_t i) -> const PixelVertex* {
            // A vertex index past the list's vertices yields null, and the triangle using it is
            // skipped.
            const std::size_t at = vertex_base + indices[i];
            return at < vertices_.size() ? &vertices_[at] : nullptr;
        };

        std::size_t i = 0;
        while (i + 3 <= count) {
            // A failed rectangle test advances by only three, so the second triangle is tried as
            // the start of the next pair; one or two trailing indices are ignored.
            if (i + 6 <= count && try_rect(indices + i, vertex_base)) {
                i += 6;
                continue;
            }
            const PixelVertex* a = vertex(i);
            const PixelVertex* b = vertex(i + 1);
            const PixelVertex* c = vertex(i + 2);
            if (a != nullptr && b != nullptr && c != nullptr) add_triangle(*a, *b, *c);
            i += 3;
        }
    }

    // Two consecutive triangles that share a diagonal and together form an
    // axis-aligned rectangle with one colour and a texture mapping that
    // follows the axes: ImGui's rectangles and glyphs.
    bool try_rect(const ImDrawIdx* idx, std::size_t vertex_base) {
        const std::array<std::size_t, 3> t1{idx[0], idx[1], idx[2]};
        const std::array<std::size_t, 3> t2{idx[3], idx[4], idx[5]};
        std::array<std::size_t, 2> shared{};
        std::size_t shared_count = 0;
        std::size_t only1 = 0;
        // Each index of t1 found in t2 goes into shared; the one not found becomes only1.
        for (std::size_t a : t1) {
            bool found = false;
            for (std::size_t b : t2) found = found || (a == b);
            if (found) {
                // A third match means both triangles use the same three indices, which is no quad.
                if (shared_count == 2) return false;
                shared[shared_count++] = a;
            } else {
                only1 = a;
            }
        }
        if (shared_count != 2) return false;
        std::size_t only2 = 0;
        std::size_t unshared2 = 0;
        for (std::size_t b : t2) {
            if (b != shared[0] && b != shared[1]) {
                only2 = b;
                ++unshared2;
            }
        }
        // t2 must add exactly one corner of its own; a repeated index in t2 would leave none.
        if (unshared2 != 1) return false;
        const std::size_t n = vertices_.size();
        if (vertex_base + shared[0] >= n || vertex_base + shared[1] >= n || vertex_base + only1 >= n ||
            vertex_base + only2 >= n) {
            return false;
        }
        const PixelVertex& p = vertices_[vertex_base + shared[0]];
        const PixelVertex& q = vertices_[vertex_base + shared[1]];
        const PixelVertex& r = vertices_[vertex_base + only1];
        const PixelVertex& s = vertices_[vertex_base + only2];
        // Vertices outside the guard band fall back to the triangle path, which clips them.
        if (!in_guard_band(p) || !in_guard_band(q) || !in_guard_band(r) || !in_guard_band(s)) return false;
        const std::int64_t px = snap(p.x), py = snap(p.y), qx = snap(q.x), qy = snap(q.y);
        const std::int64_t rx = snap(r.x), ry = snap(r.y), sx = snap(s.x), sy = snap(s.y);
        // The shared indices form the diagonal, so p and q must differ in both x and y.
        if (px == qx || py == qy) return false;
        // r and s are the two other corners, in either order.
        const bool corners = (rx == px && ry == qy && sx == qx && sy == py) ||
                             (rx == qx && ry == py && sx == px && sy == qy);
        if (!corners) return false;
        for (std::size_t k = 0; k < 4; ++k) {
            if (p.attr[k] != q.attr[k] || p.attr[k] != r.attr[k] || p.attr[k] != s.attr[k]) return false;
        }
        // p and q are opposite corners; the corner sharing p's x is whichever
        // of r and s has x == px. Each texture coordinate must follow one
        // axis: u along x and v along y (glyphs), or the other way round
        // (ImGui's textured lines running horizontally).
        const PixelVertex& same_x_as_p = (rx == px) ? r : s;  // (px, qy)
        const PixelVertex& same_y_as_p = (rx == px) ? s : r;  // (qx, py)
        const float up = p.attr[4], vp = p.attr[5], uq = q.attr[4], vq = q.attr[5];
        const bool u_along_x = same_x_as_p.attr[4] == up && same_y_as_p.attr[4] == uq;
        const bool u_along_y = same_x_as_p.attr[4] == uq && same_y_as_p.attr[4] == up;
        const bool v_along_y = same_x_as_p.attr[5] == vq && same_y_as_p.attr[5] == vp;
        const bool v_along_x = same_x_as_p.attr[5] == vp && same_y_as_p.attr[5] == vq;
        // Example: corners p=(0,0) uv (u0,v0), q=(8,12) uv (u1,v1), (0,12) uv (u0,v1) and (8,0) uv
        // (u1,v0) pass as u along x and v along y.
        if (!((u_along_x && v_along_y) || (u_along_y && v_along_x))) return false;

        const std::int64_t x_lo = std::min(px, qx), x_hi = std::max(px, qx);
        const std::int64_t y_lo = std::min(py, qy), y_hi = std::max(py, qy);
        // Pixels whose centres lie in [lo, hi) on each axis; a quad from 10.5 to 12.5 px covers
        // pixels 10 and 11.
        IRect covered{first_pixel_from(x_lo), first_pixel_from(y_lo), first_pixel_from(x_hi),
                      first_pixel_from(y_hi)};
        const IRect bounds = covered.intersect(clip_);
        // A quad clipped away still counts as handled, so its two triangles are not scanned again.
        if (bounds.empty()) return true;

        const std::uint32_t vertex_color = color_of(p.attr);
        Shape shape;
        shape.bounds = bounds;
        // With constant u and v, or no texture, the quad is one colour: the vertex colour times a
        // single texel.
        if ((up == uq && vp == vq) || texture_ == nullptr) {
            shape.kind = ShapeKind::Fill;
            shape.color = modulate(vertex_color, sample(texture_, up, vp));
        } else {
            shape.kind = ShapeKind::TexturedRect;
            shape.color = vertex_color;
            shape.texture = texture_;
            const double scale = static_cast<double>(SUBPIXEL_SCALE);
            auto axis = [](double from, double to, float value_from, float value_to, bool along_y) {
                AxisMap map;
                // step is the texture-coordinate change per pixel and origin its value at pixel 0;
                // from 10 to 20 px with u 0 to 1 gives step 0.1, origin -1.
                map.step = (static_cast<double>(value_to) - static_cast<double>(value_from)) / (to - from);
                map.origin = static_cast<double>(value_from) - from * map.step;
                map.along_y = along_y;
                return map;
            };
            const double x_p = static_cast<double>(px) / scale, x_q = static_cast<double>(qx) / scale;
            const double y_p = static_cast<double>(py) / scale, y_q = static_cast<double>(qy) / scale;
            // In the swapped case u follows y and v follows x, so each map is built along the
            // other axis.
            const bool straight = u_along_x && v_along_y;
            shape.u_map = straight ? axis(x_p, x_q, up, uq, false) : axis(y_p, y_q, up, uq, true);
            shape.v_map = straight ? axis(y_p, y_q, vp, vq, true) : axis(x_p, x_q, vp, vq, false);
        }
        // Only fills with alpha 255 are marked opaque; textured rectangles never are, whatever
        // their texels.
        shape.opaque = shape.kind == ShapeKind::Fill && (shape.color >> 24) == 0xFFu;
        if (shape.kind == ShapeKind::Fill && (shape.color >> 24) == 0) return true;
        Hasher h;
        h.add(static_cast<std::uint32_t>(shape.kind));
        h.add(shape.bounds);
        h.add(shape.color);
        h.add(shape.texture);
        for (const AxisMap& map : {shape.u_map, shape.v_map}) {
            h.add(map.origin);
            h.add(map.step);
            h.add(static_cast<std::uint32_t>(map.along_y));
        }
        shape.hash = h.value();
        out_.shapes.push_back(shape);
        return true;
    }

    void add_triangle(const PixelVertex& a, const PixelVertex& b, const PixelVertex& c) {
        for (const PixelVertex* v : {&a, &b, &c}) {
            if (!std::isfinite(v->x) || !std::isfinite(v->y)) return;
        }
        if (in_guard_band(a) && in_guard_band(b) && in_guard_band(c)) {
            set_up_triangle(a, b, c);
            return;
        }
        clip_to_guard_band(a, b, c);
    }

    // Cuts a triangle that reaches far outside the buffer down to the guard
    // band, keeping the attributes' planes, and fans the resulting polygon.
    void clip_to_guard_band(const PixelVertex& a, const PixelVertex& b, const PixelVertex& c) {
        std::vector<PixelVertex> polygon{a, b, c};
        std::vector<PixelVertex> next;
        // One half-plane pass: keeps the inside vertices and adds a vertex where an edge crosses
        // the plane, interpolating every attribute at the same fraction t.
        auto clip_against = [&](auto inside, auto crossing) {
            next.clear();
            for (std::size_t i = 0; i < polygon.size(); ++i) {
                const PixelVertex& cur = polygon[i];
                const PixelVertex& nxt = polygon[(i + 1) % polygon.size()];
                const bool cur_in = inside(cur);
                const bool nxt_in = inside(nxt);
                if (cur_in) next.push_back(cur);
                if (cur_in != nxt_in) {
                    // cur and nxt lie on opposite sides here, so the crossing's denominator is not
                    // zero and t falls between them.
                    const double t = crossing(cur, nxt);
                    PixelVertex v;
                    v.x = cur.x + (nxt.x - cur.x) * t;
                    v.y = cur.y + (nxt.y - cur.y) * t;
                    for (std::size_t k = 0; k < v.attr.size(); ++k) {
                        v.attr[k] = static_cast<float>(static_cast<double>(cur.attr[k]) +
                                                       (static_cast<double>(nxt.attr[k]) -
                                                        static_cast<double>(cur.attr[k])) * t);
                    }
                    next.push_back(v);
                }
            }
            polygon.swap(next);
        };
        // Four passes against x and y at plus and minus GUARD_BAND; a polygon entirely outside
        // ends empty and nothing is set up.
        const double g = GUARD_BAND;
        clip_against([g](const PixelVertex& v) { return v.x >= -g; },
                     [g](const PixelVertex& p, const PixelVertex& q) { return (-g - p.x) / (q.x - p.x); });
        clip_against([g](const PixelVertex& v) { return v.x <= g; },
                     [g](const PixelVertex& p, const PixelVertex& q) { return (g - p.x) / (q.x - p.x); });
        clip_against([g](const PixelVertex& v) { return v.y >= -g; },
                     [g](const PixelVertex& p, const PixelVertex& q) { return (-g - p.y) / (q.y - p.y); });
        clip_against([g](const PixelVertex& v) { return v.y <= g; },
                     [g](const PixelVertex& p, const PixelVertex& q) { return (g - p.y) / (q.y - p.y); });
        // Fans from the first vertex; four planes can cut a triangle into at most seven vertices,
        // so into at most five triangles.
        for (std::size_t i = 1; i + 1 < polygon.size(); ++i) {
            set_up_triangle(polygon[0], polygon[i], polygon[i + 1]);
        }
    }

    void set_up_triangle(const PixelVertex& a, const PixelVertex& b, const PixelVertex& c) {
        std::array<SnappedVertex, 3> v{SnappedVertex{snap(a.x), snap(a.y), a.attr},
                                       SnappedVertex{snap(b.x), snap(b.y), b.attr},
                                       SnappedVertex{snap(c.x), snap(c.y), c.attr}};
        // Twice the signed area in subpixel units; zero means the snapped points are collinear or
        // coincide.
        std::int64_t area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
        if (area == 0) return;
        // Swapping two vertices makes the area positive, so every set-up triangle has the same
        // winding, which the inclusive-edge rule below relies on.
        if (area < 0) {
            std::swap(v[1], v[2]);
            area = -area;
        }
        const std::int64_t x_lo = std::min({v[0].x, v[1].x, v[2].x});
        const std::int64_t x_hi = std::max({v[0].x, v[1].x, v[2].x});
        const std::int64_t y_lo = std::min({v[0].y, v[1].y, v[2].y});
        const std::int64_t y_hi = std::max({v[0].y, v[1].y, v[2].y});
        // Every pixel whose centre is in [lo, hi]; the edges decide the rest.
        // A right side or a bottom that is one straight edge along the axis
        // leaves out the centres on it (the fill rule), so the box does too.
        const auto at_most = [&](std::int64_t SnappedVertex::*axis, std::int64_t hi) {
            const int on = (v[0].*axis == hi ? 1 : 0) + (v[1].*axis == hi ? 1 : 0) + (v[2].*axis == hi ? 1 : 0);
            // With a scale of 256, x_hi 384 is pixel 1's centre: one vertex there gives end 2,
            // keeping pixel 1; a vertical right edge gives end 1.
            return first_pixel_from(on >= 2 ? hi : hi + 1);
        };
        const IRect box{first_pixel_from(x_lo), first_pixel_from(y_lo), at_most(&SnappedVertex::x, x_hi),
                        at_most(&SnappedVertex::y, y_hi)};
        // Only the part inside the command's clip is kept; an empty result drops the triangle.
        const IRect bounds = box.intersect(clip_);
        if (bounds.empty()) return;

        Triangle tri;
        for (std::size_t i = 0; i < 3; ++i) {
            const SnappedVertex& from = v[i];
            const SnappedVertex& to = v[(i + 1) % 3];
            Triangle::Edge& e = tri.edges[i];
            e.ax = from.x;
            e.ay = from.y;
            e.dx = to.x - from.x;
            e.dy = to.y - from.y;
            // Top-left rule: left edges (going up) and top edges (going right) are inside.
            const bool inclusive = e.dy < 0 || (e.dy == 0 && e.dx > 0);
            // Inclusive edges get bias 0 and exclusive ones -1; the bias enters the crossing
            // below, so ties on an edge follow this rule.
            e.bias = inclusive ? 0 : -1;
            if (e.dy != 0) {
                // at(x, y) = 0 where x = ax + (dx * (y - ay) + bias) / dy, with
                // x and y the subpixel centres of pixel column and row.
                const double inverse_dy = 1.0 / static_cast<double>(e.dy);
                const double half = static_cast<double>(SUBPIXEL_SCALE / 2);
                const double scale = static_cast<double>(SUBPIXEL_SCALE);
                // crossing_step is how many columns the crossing moves per row, since subpixels
                // per subpixel equals pixels per pixel.
                e.crossing_step = static_cast<double>(e.dx) * inverse_dy;
                // crossing_at_0 is the crossing at row 0's centre, shifted by half a pixel and
                // scaled so whole numbers are column indices; row r adds r * crossing_step.
                e.crossing_at_0 = (static_cast<double>(e.ax) - half +
                                   (static_cast<double>(e.dx) * (half - static_cast<double>(e.ay)) +
                                    static_cast<double>(e.bias)) * inverse_dy) / scale;
            }
        }
        const double s = static_cast<double>(SUBPIXEL_SCALE);
        const double x0 = static_cast<double>(v[0].x) / s, y0 = static_cast<double>(v[0].y) / s;
        const double x1 = static_cast<double>(v[1].x) / s, y1 = static_cast<double>(v[1].y) / s;
        const double x2 = static_cast<double>(v[2].x) / s, y2 = static_cast<double>(v[2].y) / s;
        const double inverse_area = 1.0 / ((x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0));
        tri.ox = x0;
        tri.oy = y0;
        tri.uniform_color = true;
        tri.uniform_uv = true;
        for (std::size_t k = 0; k < 6; ++k) {
            tri.base[k] = v[0].attr[k];
            const bool same = v[0].attr[k] == v[1].attr[k] && v[0].attr[k] == v[2].attr[k];
            if (k < 4) tri.uniform_color = tri.uniform_color && same;
            else tri.uniform_uv = tri.uniform_uv && same;
            if (same) continue;  // gradients stay exactly zero
            const double a0 = v[0].attr[k], a1 = v[1].attr[k], a2 = v[2].attr[k];
            // Plane gradients, so an attribute equals base + ddx * (x - ox) + ddy * (y - oy);
            // alpha 0 at (0,0), 255 at (1,0) and 0 at (0,1) gives ddx 255, ddy 0.
            tri.ddx[k] = static_cast<float>(((a1 - a0) * (y2 - y0) - (a2 - a0) * (y1 - y0)) * inverse_area);
            tri.ddy[k] = static_cast<float>(((a2 - a0) * (x1 - x0) - (a1 - a0) * (x2 - x0)) * inverse_area);
        }

        // The outer halves of ImGui's anti-aliasing fringes often reach
        // pixel centres only where their alpha is (nearly) zero: a linear
        // alpha is largest at a corner of the box, so when it rounds to
        // zero at all four, the triangle paints nothing.
        if (tri.ddx[3] != 0.0f || tri.ddy[3] != 0.0f) {
            double most = 0.0;
            for (const std::int32_t px : {bounds.x0, bounds.x1 - 1}) {
                for (const std::int32_t py : {bounds.y0, bounds.y1 - 1}) {
                    most = std::max(most, static_cast<double>(tri.base[3]) +
                                              static_cast<double>(tri.ddx[3]) * (px + 0.5 - tri.ox) +
                                              static_cast<double>(tri.ddy[3]) * (py + 0.5 - tri.oy));
                }
            }
            // The cut-off sits just under a half, where color_of starts rounding alpha up to 1;
            // corner alphas 0.45, 0.3, -2 and 0.1 drop the triangle.
            if (most < 0.49) return;
        }

        Shape shape;
        shape.kind = ShapeKind::Triangle;
        shape.bounds = bounds;
        shape.texture = texture_;
        // Only a triangle that paints one colour everywhere gets shape.color, the opaque flag and
        // the transparent skip; the others carry just their Triangle.
        if (tri.uniform_color && (tri.uniform_uv || texture_ == nullptr)) {
            shape.color = modulate(color_of(v[0].attr), sample(texture_, v[0].attr[4], v[0].attr[5]));
            if ((shape.color >> 24) == 0) return;
            shape.opaque = (shape.color >> 24) == 0xFFu;
        }
        Hasher h;
        h.add(static_cast<std::uint32_t>(shape.kind));
        h.add(shape.bounds);
        h.add(shape.texture);
        for (const SnappedVertex& sv : v) {
            h.add(sv.x);
            h.add(sv.y);
            for (float attr : sv.attr) h.add(attr);
        }
        shape.hash = h.value();
        // shape.triangle indexes the Triangle pushed next; triangles and their shapes are appended
        // together.
        shape.triangle = static_cast<std::uint32_t>(out_.triangles.size());
        out_.triangles.push_back(tri);
        out_.shapes.push_back(shape);
    }

    const TextureBinding& font_;
    IRect buffer_;
    FrameShapes& out_;
    std::vector<PixelVertex> vertices_;
    IRect clip_;
    const Texture* texture_ = nullptr;
};

}  // namespace

IRect pixel_rect_from_bounds(double x_lo, double y_lo, double x_hi, double y_hi) {
    // The first pixel whose centre (i + 0.5) is at or past v: 2.5 gives 2, and 2.6 gives 3.
    auto first = [](double v) { return clamp_to_i32(std::ceil(v - 0.5)); };
    if (std::isnan(x_lo) || std::isnan(y_lo) || std::isnan(x_hi) || std::isnan(y_hi)) return {};
    return {first(x_lo), first(y_lo), first(x_hi), first(y_hi)};
}

void scan_draw_data(const ImDrawData& data, const TextureBinding& font, const IRect& buffer,
                    FrameShapes& out) {
    // A fresh scanner per call; out is appended to, not cleared.
    Scanner scanner(font, buffer, out);
    scanner.scan(data);
}

}  // namespace brindova::render
