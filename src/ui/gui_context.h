#pragma once

// The Dear ImGui context of the main window together with its font atlas.
// The atlas is baked for one scale factor at a time; whenever the scale
// changes it is rebuilt and its version goes up, so the renderer knows to
// upload the font texture again.

#include <cstdint>
#include <optional>
#include <filesystem>

struct ImGuiContext;
struct ImFont;
struct ImGuiStyle;

namespace brindova::ui {

// Text sizes the interface uses, in logical points.
enum class FontSize : std::uint8_t { Small10, Small11, Body12, Large14, Default };
inline constexpr float DEFAULT_FONT_POINTS = 13.0f;
// The size in logical points of each FontSize.
float font_points_of(FontSize size);

struct FontTexture {
    const std::uint8_t* alpha8 = nullptr;  // one coverage byte per texel
    const std::uint8_t* rgba32 = nullptr;  // white with the coverage as alpha
    int width = 0;
    int height = 0;
    std::uint64_t version = 0;  // changes whenever the atlas is rebuilt
};

// Anti-aliased edges from ImGui's fringe vertices for lines as for fills.
// ImGui's other way for lines, a baked texture, only looks smooth when the
// texture is filtered bilinearly; the renderer samples the nearest texel, so
// outlines and rounded frames would come out stepped.
void use_fringe_anti_aliasing(ImGuiStyle& style);

class GuiContext {
public:
    // `font_file` is the proportional system font; without one, ImGui's
    // built-in font serves at every size.
    explicit GuiContext(std::optional<std::filesystem::path> font_file);
    ~GuiContext();
    GuiContext(const GuiContext&) = delete;
    GuiContext& operator=(const GuiContext&) = delete;

    ImGuiContext* imgui() const { return context_; }
    // Makes this the current ImGui context.
    void make_current() const;
    // Rebuilds the atlas when it was baked for another scale. Returns whether
    // it was rebuilt.
    bool prepare_fonts(float pixels_per_point);
    FontTexture font_texture() const;
    ImFont* font(FontSize size) const;
    bool uses_system_font() const { return system_font_loaded_; }

private:
    void build_fonts(float pixels_per_point);

    ImGuiContext* context_ = nullptr;
    std::optional<std::filesystem::path> font_file_;
    float baked_scale_ = 0.0f;
    std::uint64_t font_version_ = 0;
    bool system_font_loaded_ = false;
    ImFont* fonts_[5] = {};
};

}  // namespace brindova::ui
