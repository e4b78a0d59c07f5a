#pragma once

// Drawing helpers shared by the interface's panels: the per-run frame state,
// rows laid out left to right or right to left with controls centred
// vertically, and controls that record themselves in the test probe.

#include <imgui.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "ui/frame.h"
#include "ui/gui_context.h"

namespace brindova::ui {

// The hover text of the control under the pointer (or under the keyboard's
// focus), drawn once the whole frame is laid out.
struct HoverRequest {
    std::string text;
    LogicalRect control;
    LogicalRect row;  // the bar, header or panel row that holds the control
};

// A control that takes the keyboard's focus, in the row (bar, header or
// panel) it stands in.
struct Focusable {
    ImGuiID id = 0;
    LogicalRect row;
    LogicalRect rect;
    bool text_field = false;
};

// A Tab or Shift+Tab pressed in this frame, from the control that had the
// focus.
struct TabPress {
    bool pressed = false;
    bool backwards = false;
    ImGuiID from = 0;
};

// One run of the frame root: its inputs, the editing state and the outputs.
struct UiRun {
    const UiFrameInput& input;
    UiEditing& editing;
    UiActions& actions;
    SlotLayouts& layouts;
    UiProbe* probe = nullptr;
    bool repaint_requested = false;
    std::optional<HoverRequest> hover;
    std::vector<Focusable> focusables;

    void push(UiActionKind kind, std::size_t slot = 0, std::string text = {}, float delta = 0.0f) {
        actions.push_back(UiAction{kind, delta, slot, std::move(text)});
    }
    void request_repaint() { repaint_requested = true; }
};

// Colours as 0xRRGGBB, always opaque.
using Color = std::uint32_t;
inline constexpr Color WHITE = 0xFFFFFF;
Color to_color(const Rgb& rgb);
ImU32 to_imgui(Color color);
ImVec4 to_imgui_vec(Color color);
Color theme_text_color();

ImFont* font_of(FontSize size);

// Placement of controls inside a rectangle, one row, each control centred
// vertically. A left-to-right row grows from its left edge; a right-to-left
// row from its right edge, the first control placed standing rightmost.
class Row {
public:
    explicit Row(const LogicalRect& rect);
    // The rest of this row, from its current left end to its right edge,
    // filled from the right.
    Row rest_right_to_left() const;
    void add_space(float amount);
    // Top-left corner for a control of `size`; advances past it and the
    // theme's item spacing.
    ImVec2 place(ImVec2 size);
    float free_width() const { return right_ - left_; }
    // The whole rectangle the row was made for.
    const LogicalRect& bounds() const { return bounds_; }
    float top() const { return top_; }
    float height() const { return height_; }

private:
    LogicalRect bounds_;
    float left_ = 0.0f;
    float right_ = 0.0f;
    float top_ = 0.0f;
    float height_ = 0.0f;
    bool right_to_left_ = false;
};

struct ButtonLook {
    FontSize font = FontSize::Default;
    std::optional<Color> text;      // the theme's text colour when empty
    std::optional<Color> fill;      // the theme's button fills when empty
    bool transparent = false;       // no fill in any state
    ImVec2 min_size{0.0f, 0.0f};
    std::optional<float> rounding;  // the theme's when empty
    std::optional<Color> outline;   // 1 point wide
};

// A button; returns whether it was clicked. `id` tells apart buttons with
// the same caption in the same scope.
bool button(UiRun& run, Row& row, std::string_view caption, const ButtonLook& look,
            std::string_view hover = {}, std::string_view id = {});
void label(UiRun& run, Row& row, std::string_view text, FontSize font, std::optional<Color> color,
           std::string_view hover = {});
// The theme's separator colour as a vertical line over the row.
void vertical_separator(UiRun& run, Row& row);
// Asks for the hover text of the last item, placed in `row`, while the
// pointer rests on it (or the keyboard's focus is on it), and records it in
// the probe.
void hover_text(UiRun& run, const Row& row, std::string_view text);
// Draws the hover text asked for in this run, over everything else, where no
// shown slot covers it. Call once the layouts of the run are known.
void show_hover_text(UiRun& run);
void record(UiRun& run, ProbeControl control, std::string_view caption, ImVec2 pos, ImVec2 size,
            Color text_color, std::optional<Color> fill, FontSize font);

// Registers the last item as a control of `row` that Tab reaches. A text
// field that holds the keyboard keeps the arrows and Escape for itself.
void focusable(UiRun& run, const Row& row, bool text_field);
// Reads a Tab press at the start of a run; a text field being edited gives
// up the keyboard before anything is drawn, so that it sees its edit end.
TabPress take_tab_press();
// Moves the focus to the next (or previous) control of the same row, once the
// run has registered them all.
void move_focus(UiRun& run, const TabPress& tab);

// Shapes of the layout.
void fill_rect(const LogicalRect& rect, Color color, float rounding = 0.0f);
// An outline drawn inside the rectangle's edge.
void outline_rect_inside(const LogicalRect& rect, Color color, float width, float rounding);

// Keeps controls inside a rectangle for as long as it lives.
class ClipScope {
public:
    explicit ClipScope(const LogicalRect& rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
};


// An identity for a per-slot control, e.g. "max2".
inline std::string numbered(const char* prefix, std::size_t slot) { return prefix + std::to_string(slot); }

}  // namespace brindova::ui
