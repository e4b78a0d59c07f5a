#include "render/imgui_harness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace brindova::test {

ImGuiHarness::ImGuiHarness(std::uint32_t width, std::uint32_t height) : width_(width), height_(height) {
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DeltaTime = 1.0f / 60.0f;
    SoftwareRenderer::declare_capabilities(io);
    rebuild_font(13.0f);
}

ImGuiHarness::~ImGuiHarness() { ImGui::DestroyContext(context_); }

void ImGuiHarness::rebuild_font(float size_pixels) {
    ImGui::SetCurrentContext(context_);
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    ImFontConfig config;
    config.SizePixels = size_pixels;
    atlas.AddFontDefault(&config);
    unsigned char* pixels = nullptr;
    int w = 0;
    int h = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &w, &h);
    renderer_.update_font_texture(atlas);
}

ReferenceTexture ImGuiHarness::font() const {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    return {atlas.TexID, atlas.TexPixelsRGBA32, atlas.TexWidth, atlas.TexHeight};
}

const ImDrawData& ImGuiHarness::frame(const std::function<void()>& body, ImVec2 mouse) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width_), static_cast<float>(height_));
    io.MousePos = mouse;
    ImGui::NewFrame();
    body();
    ImGui::Render();
    return *ImGui::GetDrawData();
}

PixelDifference compare_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                               std::uint32_t width) {
    PixelDifference diff;
    if (a.size() != b.size()) {
        diff.max_channel = 256;
        diff.first = "sizes differ";
        return diff;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        ++diff.pixels;
        for (int shift = 0; shift < 32; shift += 8) {
            const int d = std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF));
            if (d > diff.max_channel) {
                diff.max_channel = d;
                char text[96];
                std::snprintf(text, sizeof text, "(%zu, %zu): %08X vs %08X", i % width, i / width, a[i], b[i]);
                diff.first = text;
            }
        }
    }
    return diff;
}

}  // namespace brindova::test
