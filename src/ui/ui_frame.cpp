/*
 * Builds one frame of the interface from UiFrameInput and the editing state that persists between
 * frames. It applies the theme, reads Tab before any control exists, opens one full-size
 * undecorated window, and draws either the grid or the maximised view. It then moves focus among
 * the controls registered while drawing and shows hover text. The actions and slot layouts written
 * into the result, with the repaint flag, go back to the caller.
 */
#include "ui/frame.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ui/layout_geometry.h"
#include "ui/slot_palette.h"
#include "ui/ui_panels.h"

namespace brindova {
namespace {

constexpr ui::Color WINDOW_FILL = 0x12151C;
constexpr ui::Color PANEL_FILL = 0x0C0E13;
constexpr ui::Color BRAND_BAR_FILL = 0x10131A;
constexpr ui::Color CELL_HEADER_FILL = 0x14171E;
constexpr ui::Color MAXIMIZED_BAR_FILL = 0x161922;
constexpr float CELL_CORNER_RADIUS = 4.0f;

// The dark theme with the fill of windows, pop-ups and hover texts replaced;
// the central panel pushes its own fill.
void set_theme() {
    // A fresh style is rebuilt and assigned whole each frame, so any other change to the global
    // style is overwritten.
    ImGuiStyle style;
    ImGui::StyleColorsDark(&style);
    style.Colors[ImGuiCol_WindowBg] = ui::to_imgui_vec(WINDOW_FILL);
    style.Colors[ImGuiCol_PopupBg] = ui::to_imgui_vec(WINDOW_FILL);
    ui::use_fringe_anti_aliasing(style);
    ImGui::GetStyle() = style;
}

void draw_grid(ui::UiRun& run) {
    const UiFrameInput& input = run.input;
    const GridGeometry geometry = grid_geometry(input.width, input.height,
                                                input.pending_credential.has_value(),
                                                run.editing.color_editor_slot);
    ui::fill_rect(geometry.brand_bar, BRAND_BAR_FILL);
    ui::ui_brand_bar_layout(run, geometry.brand_bar);
    if (geometry.prompt_bar) ui::ui_credential_prompt_bar(run, *geometry.prompt_bar, *input.pending_credential);
    // Layouts are set before the loop because failures are drawn in the layout rectangle, which
    // may be the 16:9 fit.
    run.layouts = grid_layouts(geometry, input.config);
    for (std::size_t i = 0; i < geometry.cells.size(); ++i) {
        const GridCell& cell = geometry.cells[i];
        ui::outline_rect_inside(cell.cell, ui::slot_color_of(run, i), CELL_FRAME_WIDTH, CELL_CORNER_RADIUS);
        ui::fill_rect(cell.header, CELL_HEADER_FILL);
        ui::ui_slot_header_layout(run, cell.header, i);
        // Failures show only for active slots; closed slots get the closed-slot layout in the
        // unfitted content instead.
        if (input.config.slots[i].active && input.slots[i].failure) {
            ui::ui_slot_failure(run, run.layouts[i].rect, *input.slots[i].failure);
        }
        if (cell.editor) ui::ui_slot_editor_panel(run, *cell.editor, i);
        if (!input.config.slots[i].active) ui::ui_closed_slot_layout(run, cell.content, i);
    }
}

void draw_maximized(ui::UiRun& run, std::size_t slot) {
    const UiFrameInput& input = run.input;
    UiEditing& editing = run.editing;
    // The URL field is reloaded only when the maximised slot changes, so text typed there survives
    // later frames.
    if (editing.url_input_slot != slot) {
        editing.url_input = input.slots[slot].url;
        editing.url_input_slot = slot;
    }
    const bool editor_open = editing.color_editor_slot == slot;
    const MaximizedGeometry geometry =
        maximized_geometry(input.width, input.height, input.config.lock_aspect_ratio, editor_open,
                           input.pending_credential.has_value());
    ui::outline_rect_inside(geometry.border, ui::slot_color_of(run, slot), MAXIMIZED_BORDER_WIDTH, 0.0f);
    ui::fill_rect(geometry.bar, MAXIMIZED_BAR_FILL);
    run.layouts = maximized_layouts(geometry, input.config, slot);
    if (input.config.slots[slot].active && input.slots[slot].failure) {
        ui::ui_slot_failure(run, run.layouts[slot].rect, *input.slots[slot].failure);
    }
    ui::ui_maximized_bar_layout(run, geometry.bar, slot, run.layouts[slot].zoom);
    if (geometry.editor) ui::ui_slot_editor_panel(run, *geometry.editor, slot);
    if (geometry.prompt_bar) ui::ui_credential_prompt_bar(run, *geometry.prompt_bar, *input.pending_credential);
}

}  // namespace

UiFrameResult ui_frame(const UiFrameInput& input, UiEditing& editing) {
    UiFrameResult result;
    // The run writes actions and layouts straight into the result.
    ui::UiRun run{input, editing, result.actions, result.layouts, input.probe, false, std::nullopt, {}};
    if (run.probe != nullptr) run.probe->clear();
    set_theme();
    // Read before drawing, because a Tab ends any active edit and the focus move needs every
    // control registered first.
    const ui::TabPress tab = ui::take_tab_press();

    ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
    // The window covers the client area, with negative sizes clamped to zero.
    ImGui::SetNextWindowSize(ImVec2(std::max(input.width, 0.0f), std::max(input.height, 0.0f)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0f, 0.0f));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0.0f);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, ImVec2(1.0f, 1.0f));
    ImGui::PushStyleColor(ImGuiCol_WindowBg, ui::to_imgui_vec(PANEL_FILL));
    constexpr ImGuiWindowFlags CENTRAL_PANEL_FLAGS =
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
        ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNavFocus |
        ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoFocusOnAppearing;
    ImGui::Begin("##central_panel", nullptr, CENTRAL_PANEL_FLAGS);
    // Window padding, border, rounding, minimum size and background are taken when the window
    // begins, so they can be popped at once.
    ImGui::PopStyleColor();
    ImGui::PopStyleVar(4);
    ui::ui_central_panel(run);
    ui::move_focus(run, tab);
    ui::show_hover_text(run);
    ImGui::End();

    result.repaint_requested = run.repaint_requested;
    return result;
}

namespace ui {

void ui_central_panel(UiRun& run) {
    // A maximised view naming a slot out of range falls back to the grid.
    if (const auto* maximized = std::get_if<ViewMaximized>(&run.input.view);
        maximized != nullptr && maximized->slot < SLOT_COUNT) {
        draw_maximized(run, maximized->slot);
    } else {
        draw_grid(run);
    }
}

Color slot_color_of(const UiRun& run, std::size_t slot) {
    if (slot >= SLOT_COUNT) return to_color(SLOT_FALLBACK_COLOR);
    return to_color(slot_color(run.input.config.slots[slot]));
}

// On a frame when Escape hits this active field, the text is restored to what it held before the
// call and no edit is reported.
bool text_field_keeping_escape(const char* id, std::string& text, const char* hint) {
    const ImGuiID identity = ImGui::GetID(id);
    const bool escape = ImGui::GetActiveID() == identity && ImGui::IsKeyPressedMap(ImGuiKey_Escape, false);
    const std::string before = escape ? text : std::string();
    bool edited = hint != nullptr ? ImGui::InputTextWithHint(id, hint, &text)
                                  : ImGui::InputText(id, &text);
    if (escape) {
        text = before;
        edited = false;
    }
    return edited;
}

}  // namespace ui
}  // namespace brindova
