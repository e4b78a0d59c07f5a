#pragma once

// The same draw data through SDL2's software renderer (SDL_RenderGeometryRaw
// onto a 32-bit surface), the way an SDL_Renderer backend of ImGui does it.

#include <cstdint>

#include <imgui.h>

struct SDL_Surface;
struct SDL_Renderer;
struct SDL_Texture;

namespace brindova::bench {

class SdlSoftwareRenderer {
public:
    SdlSoftwareRenderer(std::uint32_t width, std::uint32_t height, const ImFontAtlas& atlas);
    ~SdlSoftwareRenderer();
    SdlSoftwareRenderer(const SdlSoftwareRenderer&) = delete;
    SdlSoftwareRenderer& operator=(const SdlSoftwareRenderer&) = delete;

    bool ok() const { return renderer_ != nullptr && font_ != nullptr; }
    // Clears and paints the whole surface; every command runs before it returns.
    void render(const ImDrawData& data);
    const std::uint32_t* pixels() const;

private:
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* font_ = nullptr;
    ImTextureID font_id_ = nullptr;
};

}  // namespace brindova::bench
