#include "ui/gui_context.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace brindova::ui {
namespace {

// Basic Latin and Latin-1 Supplement: the program's Portuguese texts and the
// multiplication sign U+00D7 of the close button.
constexpr ImWchar GLYPH_RANGES[] = {0x0020, 0x00FF, 0};

constexpr std::array<float, 5> FONT_POINTS{10.0f, 11.0f, 12.0f, 14.0f, DEFAULT_FONT_POINTS};

bool looks_like_font_file(const std::vector<char>& bytes) {
    if (bytes.size() < 12) return false;
    static constexpr std::array<std::array<char, 4>, 4> magics{{
        {'\0', '\1', '\0', '\0'}, {'O', 'T', 'T', 'O'}, {'t', 'r', 'u', 'e'}, {'t', 't', 'c', 'f'}}};
    for (const auto& magic : magics) {
        if (std::memcmp(bytes.data(), magic.data(), magic.size()) == 0) return true;
    }
    return false;
}

std::vector<char> read_font_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return {};
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!looks_like_font_file(bytes)) return {};
    return bytes;
}

}  // namespace

void use_fringe_anti_aliasing(ImGuiStyle& style) {
    style.AntiAliasedFill = true;
    style.AntiAliasedLines = true;
    style.AntiAliasedLinesUseTex = false;
}

float font_points_of(FontSize size) { return FONT_POINTS[static_cast<std::size_t>(size)]; }

GuiContext::GuiContext(std::optional<std::filesystem::path> font_file)
    : font_file_(std::move(font_file)) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Nothing of the GUI is remembered on disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
    // Arrows move between controls and Space activates the focused one.
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    // Frames are drawn on input only, so a blinking cursor would freeze in
    // whatever phase the last frame caught; a steady one is always visible.
    io.ConfigInputTextCursorBlink = false;
    io.BackendPlatformName = "brindova";
    io.BackendRendererName = "brindova-software";
    use_fringe_anti_aliasing(ImGui::GetStyle());
    build_fonts(1.0f);
    if (previous != nullptr) ImGui::SetCurrentContext(previous);
}

GuiContext::~GuiContext() { ImGui::DestroyContext(context_); }

void GuiContext::make_current() const { ImGui::SetCurrentContext(context_); }

bool GuiContext::prepare_fonts(float pixels_per_point) {
    if (!(pixels_per_point > 0.0f)) pixels_per_point = 1.0f;
    if (pixels_per_point == baked_scale_) return false;
    make_current();
    build_fonts(pixels_per_point);
    return true;
}

void GuiContext::build_fonts(float pixels_per_point) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    atlas.Clear();
    system_font_loaded_ = false;
    const std::vector<char> bytes = font_file_ ? read_font_file(*font_file_) : std::vector<char>{};
    if (!bytes.empty()) {
        for (std::size_t i = 0; i < FONT_POINTS.size(); ++i) {
            ImFontConfig config;
            // The renderer samples the nearest texel: glyphs baked once per
            // pixel and placed on whole pixels keep even strokes.
            config.OversampleH = 1;
            config.OversampleV = 1;
            config.PixelSnapH = true;
            // The atlas owns and frees each copy.
            void* data = ImGui::MemAlloc(bytes.size());
            std::memcpy(data, bytes.data(), bytes.size());
            config.FontDataOwnedByAtlas = true;
            fonts_[i] = atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()),
                                                   FONT_POINTS[i] * pixels_per_point, &config,
                                                   GLYPH_RANGES);
        }
        system_font_loaded_ = atlas.Build();
        if (!system_font_loaded_) atlas.Clear();
    }
    if (!system_font_loaded_) {
        for (std::size_t i = 0; i < FONT_POINTS.size(); ++i) {
            ImFontConfig config;
            config.SizePixels = FONT_POINTS[i] * pixels_per_point;
            fonts_[i] = atlas.AddFontDefault(&config);
        }
        atlas.Build();
    }
    // Glyphs are baked in pixels; the GUI lays out in logical points.
    for (ImFont* font : fonts_) font->Scale = 1.0f / pixels_per_point;
    ImGui::GetIO().FontDefault = fonts_[static_cast<std::size_t>(FontSize::Default)];
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    baked_scale_ = pixels_per_point;
    ++font_version_;
}

FontTexture GuiContext::font_texture() const {
    const ImFontAtlas& atlas = *context_->IO.Fonts;
    FontTexture texture;
    texture.alpha8 = atlas.TexPixelsAlpha8;
    texture.rgba32 = reinterpret_cast<const std::uint8_t*>(atlas.TexPixelsRGBA32);
    texture.width = atlas.TexWidth;
    texture.height = atlas.TexHeight;
    texture.version = font_version_;
    return texture;
}

ImFont* GuiContext::font(FontSize size) const { return fonts_[static_cast<std::size_t>(size)]; }

}  // namespace brindova::ui
