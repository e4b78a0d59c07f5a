#pragma once

// 8-bit colour arithmetic shared by every paint path, so that the fast paths
// and the general triangle path round the same way.

#include <cstdint>

namespace brindova::render {

// round(x / 255) for 0 <= x <= 65535, without a division.
constexpr std::uint32_t div255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// round(a * b / 255) for 8-bit a and b.
constexpr std::uint32_t mul8(std::uint32_t a, std::uint32_t b) { return div255(a * b); }

// ImGui packs colours as 0xAABBGGRR; the buffer as 0xAARRGGBB (bytes B, G, R, A).
constexpr std::uint32_t imgui_to_bgra(std::uint32_t c) {
    return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu);
}

// Straight-alpha "source over" onto an opaque destination; the result is
// opaque. `src` is 0xAARRGGBB with a straight (not premultiplied) alpha.
// Two channels are computed per 32-bit lane pair; no lane can carry into the
// next, so this equals the per-channel formula exactly.
constexpr std::uint32_t blend_over(std::uint32_t dst, std::uint32_t src) {
    const std::uint32_t a = src >> 24;
    const std::uint32_t na = 255 - a;
    std::uint32_t rb = (src & 0x00FF00FFu) * a + (dst & 0x00FF00FFu) * na + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
    std::uint32_t g = ((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * na + 0x80u;
    g = ((g + (g >> 8)) >> 8) & 0xFFu;
    return 0xFF000000u | rb | (g << 8);
}

// The source's colour channels premultiplied once for a run of pixels that all
// receive the same colour; blending with them gives what blend_over gives.
struct PremultipliedSource {
    std::uint32_t rb = 0;  // red and blue times alpha, plus rounding
    std::uint32_t g = 0;
    std::uint32_t inverse_alpha = 0;
};

constexpr PremultipliedSource premultiply(std::uint32_t src) {
    const std::uint32_t a = src >> 24;
    return {(src & 0x00FF00FFu) * a + 0x00800080u, ((src >> 8) & 0xFFu) * a + 0x80u, 255 - a};
}

// Vertex colour times texel (both 0xAARRGGBB), channel by channel.
constexpr std::uint32_t modulate(std::uint32_t color, std::uint32_t texel) {
    std::uint32_t out = 0;
    for (std::uint32_t shift = 0; shift < 32; shift += 8) {
        out |= mul8((color >> shift) & 0xFFu, (texel >> shift) & 0xFFu) << shift;
    }
    return out;
}

}  // namespace brindova::render
