/*
 * Implements the drawing helpers the panels share: colour conversion between 0xRRGGBB values and
 * ImGui's float and packed forms, font lookup, the Row layout cursor, buttons, labels, separators,
 * filled and outlined rectangles, and a clip scope. Every control takes its position from
 * Row::place, draws through ImGui, then calls record and hover_text. record adds a ProbeItem only
 * when run.probe is set. hover_text fills in that item's hover text and, while the item is
 * hovered, sets run.hover with the row's bounds. Both read the last ImGui item and the probe's
 * last item, so they must follow their control directly.
 */
#include "ui/ui_widgets.h"

#include <imgui_internal.h>

#include <algorithm>
#include <array>

namespace brindova::ui {
namespace {

// Clamps each channel and rounds it to 0–255: 0.5 gives 0.5·255+0.5 = 128. Alpha is dropped.
Color from_imgui_vec(const ImVec4& v) {
    const auto channel = [](float c) {
        return static_cast<Color>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return (channel(v.x) << 16U) | (channel(v.y) << 8U) | channel(v.z);
}

// Takes one byte of a 0xRRGGBB value: shift 16 is red, 8 green, 0 blue; 0xFF maps to 1.0.
float channel_of(Color color, unsigned shift) {
    return static_cast<float>((color >> shift) & 0xFFU) / 255.0f;
}

}  // namespace

Color to_color(const Rgb& rgb) {
    return (static_cast<Color>(rgb.r) << 16U) | (static_cast<Color>(rgb.g) << 8U) | rgb.b;
}

ImVec4 to_imgui_vec(Color color) {
    // Alpha is always 1, so every Color draws opaque.
    return ImVec4(channel_of(color, 16), channel_of(color, 8), channel_of(color, 0), 1.0f);
}

ImU32 to_imgui(Color color) { return ImGui::ColorConvertFloat4ToU32(to_imgui_vec(color)); }

Color theme_text_color() { return from_imgui_vec(ImGui::GetStyle().Colors[ImGuiCol_Text]); }

// A FontSize's numeric value is its index in the atlas. An index past the loaded fonts falls back
// to the current font instead of reading out of range.
ImFont* font_of(FontSize size) {
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const auto index = static_cast<int>(size);
    if (index < atlas.Fonts.Size) return atlas.Fonts[index];
    return ImGui::GetFont();
}

Row::Row(const LogicalRect& rect)
    : bounds_(rect), left_(rect.x), right_(rect.x + rect.width), top_(rect.y), height_(rect.height) {}

// Returns a copy, so placements in the copy and in the original no longer affect each other.
Row Row::rest_right_to_left() const {
    Row rest = *this;
    rest.right_to_left_ = true;
    return rest;
}

// Space is taken from the side the row is growing from.
void Row::add_space(float amount) {
    if (right_to_left_) {
        right_ -= amount;
    } else {
        left_ += amount;
    }
}

// Centres the box vertically: row height 24 and box 20 give y = top + 2. Left to right it returns
// the left edge, then moves it past the box and the item spacing. Right to left it first moves the
// right edge by the width, so the returned x is still the box's left side, then takes the spacing.
ImVec2 Row::place(ImVec2 size) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float y = top_ + (height_ - size.y) * 0.5f;
    if (right_to_left_) {
        right_ -= size.x;
        const ImVec2 pos(right_, y);
        right_ -= spacing;
        return pos;
    }
    const ImVec2 pos(left_, y);
    left_ += size.x + spacing;
    return pos;
}

void record(UiRun& run, ProbeControl control, std::string_view caption, ImVec2 pos, ImVec2 size,
            Color text_color, std::optional<Color> fill, FontSize font) {
    if (run.probe == nullptr) return;
    ProbeItem item;
    item.control = control;
    item.caption = std::string(caption);
    item.rect = {pos.x, pos.y, size.x, size.y};
    item.text_color = text_color;
    item.fill_color = fill;
    item.font_size = font_points_of(font);
    // Focus is tracked only for interactive controls. Such a control counts as focused when it is
    // the active item, or the nav item with the highlight visible; id 0 never counts.
    if (control == ProbeControl::Button || control == ProbeControl::TextField || control == ProbeControl::DragField) {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        const ImGuiID id = ImGui::GetItemID();
        item.focused = id != 0 && (g.ActiveId == id || (g.NavId == id && !g.NavDisableHighlight));
    }
    run.probe->add(std::move(item));
}

void hover_text(UiRun& run, const Row& row, std::string_view text) {
    if (text.empty()) return;
    // The probe gets the hover text even when nothing is hovered, so tests can read it from any
    // frame.
    if (run.probe != nullptr && run.probe->last() != nullptr) {
        run.probe->last()->hover_text = std::string(text);
    }
    if (!ImGui::IsItemHovered()) return;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    run.hover = HoverRequest{std::string(text), LogicalRect{min.x, min.y, max.x - min.x, max.y - min.y},
                             row.bounds()};
}

bool button(UiRun& run, Row& row, std::string_view caption, const ButtonLook& look,
            std::string_view hover, std::string_view id) {
    ImGui::PushFont(font_of(look.font));
    const ImGuiStyle& style = ImGui::GetStyle();
    const ImVec2 text_size =
        ImGui::CalcTextSize(caption.data(), caption.data() + caption.size());
    // Text plus padding, raised to min_size: text 30×13 with padding 4×3 gives 38×19, and a min of
    // 22×20 makes it 38×20.
    const ImVec2 size(std::max(text_size.x + 2.0f * style.FramePadding.x, look.min_size.x),
                      std::max(text_size.y + 2.0f * style.FramePadding.y, look.min_size.y));
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    // The caption is drawn here rather than by ImGui::Button, so a caption
    // holding "##" (a user's slot label) is shown whole; the identity comes
    // from `id` alone.
    std::string identity = "##";
    identity += id.empty() ? caption : id;
    // The invisible button supplies only the hit box and the id; the fill, outline and caption are
    // drawn below.
    bool clicked = ImGui::InvisibleButton(identity.c_str(), size);
    const bool hovered = ImGui::IsItemHovered();
    const bool held = ImGui::IsItemActive();
    // ImGui activates a focused button with Space; Enter does the same here.
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    // Needs the nav highlight shown, so a button focused only by the mouse ignores Enter.
    const bool keyboard_focus = ImGui::IsItemFocused() && !g.NavDisableHighlight;
    // Enter counts only while no item is active, so Enter typed into an active field does not also
    // press a focused button.
    if (keyboard_focus && g.ActiveId == 0 &&
        (ImGui::IsKeyPressedMap(ImGuiKey_Enter, false) || ImGui::IsKeyPressedMap(ImGuiKey_KeyPadEnter, false))) {
        clicked = true;
    }
    focusable(run, row, false);

    const ImVec2 end(pos.x + size.x, pos.y + size.y);
    const float rounding = look.rounding.value_or(style.FrameRounding);
    ImDrawList& draw = *ImGui::GetWindowDrawList();
    if (!look.transparent) {
        ImU32 fill = 0;
        if (look.fill) {
            fill = to_imgui(*look.fill);
        } else {
            // The pressed colour shows only while held with the pointer still over the button.
            fill = ImGui::GetColorU32(held && hovered ? ImGuiCol_ButtonActive
                                      : hovered       ? ImGuiCol_ButtonHovered
                                                      : ImGuiCol_Button);
        }
        draw.AddRectFilled(pos, end, fill, rounding);
    }
    if (look.outline) draw.AddRect(pos, end, to_imgui(*look.outline), rounding, ImDrawFlags_None, 1.0f);
    const Color text_color = look.text.value_or(theme_text_color());
    const ImVec2 text_pos(pos.x + (size.x - text_size.x) * 0.5f, pos.y + (size.y - text_size.y) * 0.5f);
    // The caption is clipped to the button's box, so a long label never spills over its
    // neighbours.
    const ImVec4 clip(pos.x, pos.y, end.x, end.y);
    draw.AddText(ImGui::GetFont(), ImGui::GetFontSize(), text_pos, to_imgui(text_color), caption.data(),
                 caption.data() + caption.size(), 0.0f, &clip);
    // The nav highlight is drawn here because the invisible button draws nothing of its own.
    if (keyboard_focus) ImGui::RenderNavHighlight(ImRect(pos, end), ImGui::GetItemID());
    ImGui::PopFont();
    record(run, ProbeControl::Button, caption, pos, size, text_color,
           look.transparent ? std::nullopt : look.fill, look.font);
    hover_text(run, row, hover);
    return clicked;
}

void label(UiRun& run, Row& row, std::string_view text, FontSize font, std::optional<Color> color,
           std::string_view hover) {
    ImGui::PushFont(font_of(font));
    const ImVec2 size = ImGui::CalcTextSize(text.data(), text.data() + text.size());
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    // A colour is pushed only when given; otherwise the theme's text colour is used and recorded.
    if (color) ImGui::PushStyleColor(ImGuiCol_Text, to_imgui_vec(*color));
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    if (color) ImGui::PopStyleColor();
    ImGui::PopFont();
    record(run, ProbeControl::Label, text, pos, size, color.value_or(theme_text_color()),
           std::nullopt, font);
    hover_text(run, row, hover);
}

void vertical_separator(UiRun& run, Row& row) {
    // Row height less 8, at least 1: a 24-point row gives a 16-point line.
    const ImVec2 size(1.0f, std::max(row.height() - 8.0f, 1.0f));
    const ImVec2 pos = row.place(size);
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Separator);
    ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + size.x, pos.y + size.y), color);
    record(run, ProbeControl::Separator, {}, pos, size,
           from_imgui_vec(ImGui::GetStyle().Colors[ImGuiCol_Separator]), std::nullopt,
           FontSize::Default);
}

void fill_rect(const LogicalRect& rect, Color color, float rounding) {
    ImGui::GetWindowDrawList()->AddRectFilled(ImVec2(rect.x, rect.y),
                                              ImVec2(rect.x + rect.width, rect.y + rect.height),
                                              to_imgui(color), rounding);
}

void outline_rect_inside(const LogicalRect& rect, Color color, float width, float rounding) {
    // ImGui strokes the path half a pixel inside the given corners; move the
    // path so the whole stroke lies inside the rectangle.
    const float inset = width * 0.5f - 0.5f;
    ImGui::GetWindowDrawList()->AddRect(
        ImVec2(rect.x + inset, rect.y + inset),
        ImVec2(rect.x + rect.width - inset, rect.y + rect.height - inset), to_imgui(color),
        std::max(rounding - width * 0.5f, 0.0f), ImDrawFlags_None, width);
}

ClipScope::ClipScope(const LogicalRect& rect) {
    // The last argument intersects the new clip with the current one, so nested scopes can only
    // narrow it; the destructor pops it, so a scope lives exactly as long as its block.
    ImGui::PushClipRect(ImVec2(rect.x, rect.y), ImVec2(rect.x + rect.width, rect.y + rect.height),
                        true);
}

ClipScope::~ClipScope() { ImGui::PopClipRect(); }

}  // namespace brindova::ui
