/*
 * Converts ImGui draw data into a buffer of 0xAARRGGBB words, one triangle at a time in long
 * double, starting from opaque black. For each draw command it maps the clip rectangle and
 * vertices through DisplayPos and FramebufferScale, snaps positions to 1/256 pixel and reorders
 * vertices so the signed area is positive. It then tests each pixel centre in the clipped bounding
 * box against three edge functions, using a top-left tie rule. Covered pixels get interpolated
 * colour and uv, are optionally multiplied by the nearest font texel, and are blended over the
 * buffer with straight alpha.
 */
#include "render/reference_rasterizer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace brindova::test {
namespace {

using Real = long double;

// Rounds to the nearest 1/256. For example, 10.2 × 256 = 2611.2, which becomes 2611, giving
// 10.19921875.
Real snap(Real v) { return std::floor(v * 256.0L + 0.5L) / 256.0L; }

std::uint32_t round_channel(Real v) {
    return static_cast<std::uint32_t>(std::clamp<Real>(std::floor(v + 0.5L), 0.0L, 255.0L));
}

// Computes a × b / 255 rounded to nearest. For example, 200 × 128 = 25600 and 25600 / 255 =
// 100.39, giving 100. With a = 1 it simply divides by 255 with rounding.
std::uint32_t mul_round(std::uint32_t a, std::uint32_t b) {
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(a * b) / 255.0));
}

struct Vertex {
    Real x, y;
    // Keeping all six values in one array lets a single loop interpolate colour and texture
    // coordinates alike.
    std::array<Real, 6> attr;  // r, g, b, a, u, v
};

struct Edge {
    Real ax, ay, dx, dy;
    bool inclusive;
    // The cross product of the edge direction with (p − a) is zero on the edge line, and its sign
    // tells which side p lies on. `inclusive` decides whether a pixel exactly on the line counts
    // as inside.
    Real at(Real x, Real y) const { return dx * (y - ay) - dy * (x - ax); }
};

}  // namespace

std::vector<std::uint32_t> reference_render(const ImDrawData& data, const ReferenceTexture& font,
                                            std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint32_t> out(std::size_t{width} * height, 0xFF000000u);
    const Real off_x = data.DisplayPos.x, off_y = data.DisplayPos.y;
    const Real scale_x = data.FramebufferScale.x, scale_y = data.FramebufferScale.y;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // Callback commands carry no geometry to draw here.
            if (cmd.UserCallback != nullptr) continue;
            const Real cx0 = (cmd.ClipRect.x - off_x) * scale_x, cy0 = (cmd.ClipRect.y - off_y) * scale_y;
            const Real cx1 = (cmd.ClipRect.z - off_x) * scale_x, cy1 = (cmd.ClipRect.w - off_y) * scale_y;
            // Texturing applies only when the command uses the font's id and texel data was
            // supplied; otherwise the vertex colour is used alone.
            const bool textured = cmd.TextureId == font.id && font.rgba != nullptr;
            // The loop stops at whole triangles, so one or two trailing indices are ignored.
            for (unsigned int i = 0; i + 3 <= cmd.ElemCount; i += 3) {
                std::array<Vertex, 3> v{};
                for (unsigned int k = 0; k < 3; ++k) {
                    const ImDrawVert& src = list.VtxBuffer[static_cast<int>(
                        cmd.VtxOffset + list.IdxBuffer[static_cast<int>(cmd.IdxOffset + i + k)])];
                    v[k].x = snap((src.pos.x - off_x) * scale_x);
                    v[k].y = snap((src.pos.y - off_y) * scale_y);
                    // `IM_COL32` packs red in the low byte, so this unpacks the channels in r, g,
                    // b, a order.
                    v[k].attr = {static_cast<Real>(src.col & 0xFF), static_cast<Real>((src.col >> 8) & 0xFF),
                                 static_cast<Real>((src.col >> 16) & 0xFF), static_cast<Real>(src.col >> 24),
                                 src.uv.x, src.uv.y};
                }
                // Twice the signed area, which serves as the denominator of the barycentric
                // weights.
                Real area = (v[1].x - v[0].x) * (v[2].y - v[0].y) - (v[1].y - v[0].y) * (v[2].x - v[0].x);
                if (area == 0 || !std::isfinite(area)) continue;
                // Reordering makes every triangle positive, so "inside" always means that all edge
                // values are positive, whatever the winding.
                if (area < 0) {
                    std::swap(v[1], v[2]);
                    area = -area;
                }
                std::array<Edge, 3> edges{};
                for (std::size_t e = 0; e < 3; ++e) {
                    const Vertex& a = v[e];
                    const Vertex& b = v[(e + 1) % 3];
                    edges[e] = {a.x, a.y, b.x - a.x, b.y - a.y, false};
                    // An edge going up, or a horizontal edge going right, includes the pixels that
                    // lie exactly on it. A neighbouring triangle traverses the shared edge in the
                    // opposite direction and so excludes those pixels, which means every shared
                    // edge is painted exactly once.
                    edges[e].inclusive = edges[e].dy < 0 || (edges[e].dy == 0 && edges[e].dx > 0);
                }
                const Real min_x = std::max<Real>({std::min({v[0].x, v[1].x, v[2].x}), cx0, 0});
                const Real max_x = std::min<Real>({std::max({v[0].x, v[1].x, v[2].x}), cx1, static_cast<Real>(width)});
                const Real min_y = std::max<Real>({std::min({v[0].y, v[1].y, v[2].y}), cy0, 0});
                const Real max_y = std::min<Real>({std::max({v[0].y, v[1].y, v[2].y}), cy1, static_cast<Real>(height)});
                // The box is empty when the triangle misses the clip rectangle or the buffer.
                if (!(min_x < max_x) || !(min_y < max_y)) continue;
                // The box is widened by one pixel on each side before the loops clamp it to the
                // buffer. Each centre is tested on its own, so the extra pixels are harmless.
                const auto x_first = static_cast<long long>(std::floor(min_x)) - 1;
                const auto x_last = static_cast<long long>(std::ceil(max_x)) + 1;
                const auto y_first = static_cast<long long>(std::floor(min_y)) - 1;
                const auto y_last = static_cast<long long>(std::ceil(max_y)) + 1;
                for (long long py = std::max(0LL, y_first); py < std::min<long long>(height, y_last); ++py) {
                    for (long long px = std::max(0LL, x_first); px < std::min<long long>(width, x_last); ++px) {
                        const Real x = static_cast<Real>(px) + 0.5L;
                        const Real y = static_cast<Real>(py) + 0.5L;
                        // The clip test on the pixel centre is half-open, so x must lie in [cx0,
                        // cx1) and y in [cy0, cy1).
                        if (x < cx0 || x >= cx1 || y < cy0 || y >= cy1) continue;
                        std::array<Real, 3> w{};
                        bool inside = true;
                        for (std::size_t e = 0; e < 3; ++e) {
                            const Real value = edges[e].at(x, y);
                            inside = inside && (value > 0 || (value == 0 && edges[e].inclusive));
                            // Dividing by the area makes the three weights sum to 1.
                            w[(e + 2) % 3] = value / area;  // edge e is opposite vertex e + 2
                        }
                        if (!inside) continue;
                        std::array<Real, 6> attr{};
                        for (std::size_t k = 0; k < 6; ++k) {
                            attr[k] = w[0] * v[0].attr[k] + w[1] * v[1].attr[k] + w[2] * v[2].attr[k];
                        }
                        // The colour is rounded to whole channels before texturing and blending.
                        std::array<std::uint32_t, 4> src{round_channel(attr[0]), round_channel(attr[1]),
                                                         round_channel(attr[2]), round_channel(attr[3])};
                        if (textured) {
                            // For example, u = 0.5 with a texture 512 wide gives 65536 sub-texels,
                            // which is texel 256. The clamp maps u = 1.0 onto the last texel.
                            auto texel = [](Real coordinate, int size) {
                                // Coordinates are taken at 1/256 of a texel.
                                const Real subtexels = std::floor(coordinate * static_cast<Real>(size) * 256 + 0.5L);
                                return static_cast<int>(std::clamp<Real>(std::floor(subtexels / 256), 0, size - 1));
                            };
                            const std::uint32_t t =
                                font.rgba[static_cast<std::size_t>(texel(attr[5], font.height)) *
                                              static_cast<std::size_t>(font.width) +
                                          static_cast<std::size_t>(texel(attr[4], font.width))];
                            // The texture words are 0xAABBGGRR, so byte c of the texel matches
                            // `src[c]` in r, g, b, a order.
                            for (std::size_t c = 0; c < 4; ++c) src[c] = mul_round(src[c], (t >> (8 * c)) & 0xFF);
                        }
                        std::uint32_t& dst = out[static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)];
                        const std::uint32_t a = src[3];
                        // Buffer words are 0xAARRGGBB: red at bit 16, blue at bit 0.
                        const std::array<std::uint32_t, 3> shifts{16, 8, 0};
                        std::uint32_t result = 0xFF000000u;
                        for (std::size_t c = 0; c < 3; ++c) {
                            const std::uint32_t d = (dst >> shifts[c]) & 0xFF;
                            // For example, with src 200, a = 128 and a black destination, 25600 /
                            // 255 rounds to 100. The result's alpha byte is always 255.
                            result |= mul_round(1, src[c] * a + d * (255 - a)) << shifts[c];
                        }
                        dst = result;
                    }
                }
            }
        }
    }
    return out;
}

}  // namespace brindova::test
