#pragma once

// A deliberately plain rasteriser to check the real one against: every
// triangle on its own, every pixel of its box tested with barycentric
// weights in long double, the top-left fill rule, nearest texels and
// straight-alpha blending rounded to nearest. Vertex positions are taken at
// 1/256 of a pixel and texture coordinates at 1/256 of a texel, as the
// renderer defines them.

#include <cstdint>
#include <vector>

#include <imgui.h>

namespace brindova::test {

struct ReferenceTexture {
    ImTextureID id = nullptr;
    const std::uint32_t* rgba = nullptr;  // ImGui's 0xAABBGGRR words
    int width = 0;
    int height = 0;
};

std::vector<std::uint32_t> reference_render(const ImDrawData& data, const ReferenceTexture& font,
                                            std::uint32_t width, std::uint32_t height);

}  // namespace brindova::test
