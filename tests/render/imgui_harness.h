#pragma once

// A headless Dear ImGui context with ImGui's built-in font, a software
// renderer and helpers to run one frame and compare pixel buffers.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <imgui.h>

#include "render/reference_rasterizer.h"
#include "render/software_renderer.h"

namespace brindova::test {

class ImGuiHarness {
public:
    ImGuiHarness(std::uint32_t width, std::uint32_t height);
    ~ImGuiHarness();
    ImGuiHarness(const ImGuiHarness&) = delete;
    ImGuiHarness& operator=(const ImGuiHarness&) = delete;

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }
    SoftwareRenderer& renderer() { return renderer_; }
    ReferenceTexture font() const;

    // Runs one ImGui frame with the mouse at `mouse` and returns its draw data.
    const ImDrawData& frame(const std::function<void()>& body, ImVec2 mouse = ImVec2(-1000.0f, -1000.0f));
    // Re-uploads the atlas after a rebuild (e.g. another font size).
    void rebuild_font(float size_pixels);

private:
    ImGuiContext* context_ = nullptr;
    SoftwareRenderer renderer_;
    std::uint32_t width_;
    std::uint32_t height_;
};

struct PixelDifference {
    int max_channel = 0;
    std::size_t pixels = 0;  // pixels that differ at all
    std::string first;       // where the largest difference is, for messages
};

PixelDifference compare_pixels(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                               std::uint32_t width);

}  // namespace brindova::test
