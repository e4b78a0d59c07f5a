#pragma once

// Paints Dear ImGui draw data into a 32-bit pixel buffer on the CPU.
//
// Pixels are 32-bit words whose bytes, from the lowest address up, are blue,
// green, red and alpha; rows run from the top with stride = width. Every pixel
// the renderer writes is opaque (alpha 255); where nothing is drawn the buffer
// holds `SoftwareRenderer::CLEAR_COLOR`.
//
// The buffer is painted in 64x64 tiles. A tile whose draw commands are the
// same as in the previous call is left alone, so the caller must pass a buffer
// that still holds the previous call's pixels (a surface that keeps its
// contents). When it does not, call `invalidate()` first: a different buffer
// address or size is noticed and repainted whole, but a new buffer that took
// the old one's place at the same size cannot be told apart.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <imgui.h>

#include "platform/geometry.h"

namespace brindova {

namespace render {
struct RendererState;
}

class SoftwareRenderer {
public:
    // Opaque black, in the buffer's byte order.
    static constexpr std::uint32_t CLEAR_COLOR = 0xFF000000u;
    static constexpr std::uint32_t TILE_SIZE = 64;

    SoftwareRenderer();
    ~SoftwareRenderer();
    SoftwareRenderer(SoftwareRenderer&&) noexcept;
    SoftwareRenderer& operator=(SoftwareRenderer&&) noexcept;
    SoftwareRenderer(const SoftwareRenderer&) = delete;
    SoftwareRenderer& operator=(const SoftwareRenderer&) = delete;

    // Tells ImGui what this renderer supports (32-bit vertex offsets, so draw
    // lists larger than 65536 vertices work). Call once after creating the
    // context.
    static void declare_capabilities(ImGuiIO& io);

    // (Re)uploads the font atlas texture from the atlas (building it when it
    // is not built yet) and sets the atlas's TexID. Call after the atlas is
    // (re)built. The next render() repaints the whole buffer.
    void update_font_texture(ImFontAtlas& atlas);

    // Paints the draw data into `pixels` (at least width * height words).
    // Returns the rectangles that changed since the previous call: empty when
    // nothing changed; the whole buffer on the first call, after a size or
    // buffer change, after a font texture change and after invalidate().
    // Vertex positions and clip rectangles are mapped to pixels with the draw
    // data's DisplayPos and FramebufferScale, as a GPU backend would.
    // Draw commands with a user callback are skipped; a texture other than
    // the font atlas is sampled as plain white.
    std::vector<platform::PixelRect> render(const ImDrawData& data, std::span<std::uint32_t> pixels,
                                            std::uint32_t width, std::uint32_t height);

    // Forgets what the buffer holds: the next render() paints every tile.
    void invalidate();

private:
    std::unique_ptr<render::RendererState> state_;
};

}  // namespace brindova
