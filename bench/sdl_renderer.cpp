/*
 * Draws ImGui draw data with SDL2's software renderer onto a 32-bit surface that it owns. The
 * constructor creates the surface, the renderer and then the font texture, and returns at the
 * first failure; the later pointers stay null, which ok() reports. The destructor frees whatever
 * was created, in reverse order. render clears the surface, then sends one clipped geometry call
 * per draw command.
 */
#include "sdl_renderer.h"

#include <SDL.h>

#include <cmath>

namespace brindova::bench {

SdlSoftwareRenderer::SdlSoftwareRenderer(std::uint32_t width, std::uint32_t height, const ImFontAtlas& atlas) {
    // ARGB8888 words are blue, green, red, alpha from the lowest byte: the
    // program's own buffer layout.
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, static_cast<int>(width), static_cast<int>(height), 32,
                                              SDL_PIXELFORMAT_ARGB8888);
    if (surface_ == nullptr) return;
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    // With no renderer or no atlas pixels, no font texture is made and ok() stays false.
    if (renderer_ == nullptr || atlas.TexPixelsRGBA32 == nullptr) return;
    // ImGui's RGBA32 atlas is red, green, blue, alpha bytes: ABGR8888 words.
    font_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, atlas.TexWidth,
                              atlas.TexHeight);
    if (font_ == nullptr) return;
    SDL_UpdateTexture(font_, nullptr, atlas.TexPixelsRGBA32, atlas.TexWidth * 4);
    SDL_SetTextureBlendMode(font_, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(font_, SDL_ScaleModeNearest);
    // Kept so font commands can be told apart; a command with any other texture id draws
    // untextured, with a null texture.
    font_id_ = atlas.TexID;
}

SdlSoftwareRenderer::~SdlSoftwareRenderer() {
    if (font_ != nullptr) SDL_DestroyTexture(font_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (surface_ != nullptr) SDL_FreeSurface(surface_);
}

void SdlSoftwareRenderer::render(const ImDrawData& data) {
    // The scale is set first so that it applies to the clip rectangles as well as the vertices. At
    // 3840x2160 with scale 2, 1920 points fill the whole surface.
    SDL_RenderSetScale(renderer_, data.FramebufferScale.x, data.FramebufferScale.y);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // The clip is reset so the clear covers the whole surface and not the last command's
    // rectangle.
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderClear(renderer_);
    const ImVec2 offset = data.DisplayPos;
    for (int l = 0; l < data.CmdListsCount; ++l) {
        const ImDrawList& list = *data.CmdLists[l];
        const ImDrawVert* vertices = list.VtxBuffer.Data;
        const ImDrawIdx* indices = list.IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list.CmdBuffer) {
            // Callback commands have no geometry to draw here.
            if (cmd.UserCallback != nullptr) continue;
            // In points: the renderer's scale maps clip rectangles and
            // vertices to pixels alike.
            const float x0 = cmd.ClipRect.x - offset.x;
            const float y0 = cmd.ClipRect.y - offset.y;
            const float x1 = cmd.ClipRect.z - offset.x;
            const float y1 = cmd.ClipRect.w - offset.y;
            // An empty or inverted clip rectangle would draw nothing, so it is skipped.
            if (x1 <= x0 || y1 <= y0) continue;
            const SDL_Rect clip{static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                                static_cast<int>(y1 - y0)};
            SDL_RenderSetClipRect(renderer_, &clip);
            const ImDrawVert* first = vertices + cmd.VtxOffset;
            const int stride = static_cast<int>(sizeof(ImDrawVert));
            // Indices are relative to first, so the vertex count runs from VtxOffset to the end of
            // the list. col is read in place as SDL_Color, with red, green, blue and alpha bytes
            // in order.
            SDL_RenderGeometryRaw(renderer_, cmd.TextureId == font_id_ ? font_ : nullptr, &first->pos.x, stride,
                                  reinterpret_cast<const SDL_Color*>(&first->col), stride, &first->uv.x, stride,
                                  list.VtxBuffer.Size - static_cast<int>(cmd.VtxOffset), indices + cmd.IdxOffset,
                                  static_cast<int>(cmd.ElemCount), static_cast<int>(sizeof(ImDrawIdx)));
        }
    }
    // Flushed so that every queued command is drawn before render returns, which the timing relies
    // on.
    SDL_RenderFlush(renderer_);
}

const std::uint32_t* SdlSoftwareRenderer::pixels() const {
    return static_cast<const std::uint32_t*>(surface_->pixels);
}

}  // namespace brindova::bench
