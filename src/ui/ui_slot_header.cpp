/*
 * Draws a grid cell's header row and the placeholder for a closed slot. The header shows the
 * slot's swatch and label, a "..." marker while an active slot loads, and on the right the
 * open/close button followed, only for an active slot, by "Max" and sound. ui_slot_label is shared
 * with the maximised bar: its swatch toggles the colour editor, and a click on its caption swaps
 * it for a rename field. That rename state lives in run.editing across frames (rename_slot,
 * edit_text, rename_focus_pending). Buttons queue actions, while the editing state changes here
 * directly with a repaint requested.
 */
#include <string>

#include "ui/ui_panels.h"

#include <imgui_internal.h>

#include "ui/slot_palette.h"

namespace brindova::ui {
namespace {

constexpr Color HEADER_LABEL_TEXT = 0xE6EAF0;
constexpr Color LOADING_TEXT = 0xA0AAB9;
constexpr Color MUTED_TEXT = 0x8C919B;
constexpr float SWATCH_ROUNDING = 6.0f;
constexpr float RENAME_FIELD_WIDTH = 115.0f;

// A click on the swatch of the slot already being edited closes the editor. Any other click moves
// it to this slot, seeded with its label and colour; if the stored hex does not parse, editor_rgb
// keeps its previous value.
void on_swatch_click(UiRun& run, std::size_t slot) {
    UiEditing& editing = run.editing;
    if (editing.color_editor_slot == slot) {
        editing.color_editor_slot.reset();
    } else {
        const SlotConfig& config = run.input.config.slots[slot];
        editing.color_editor_slot = slot;
        editing.edit_text = config.label;
        if (const auto rgb = parse_hex_color(config.color_hex)) editing.editor_rgb = {rgb->r, rgb->g, rgb->b};
    }
    // Asks for a repaint so the next frame draws the editor opened, closed or moved.
    run.request_repaint();
}

void rename_field(UiRun& run, Row& row, std::size_t slot) {
    UiEditing& editing = run.editing;
    ImGui::PushFont(font_of(FontSize::Body12));
    const ImVec2 size(RENAME_FIELD_WIDTH, ImGui::GetFrameHeight());
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    ImGui::SetNextItemWidth(RENAME_FIELD_WIDTH);
    // Focus is asked for only on the first frame of a rename: the flag is cleared at once, so
    // later frames leave focus alone.
    const bool giving_focus = editing.rename_focus_pending;
    if (giving_focus) {
        ImGui::SetKeyboardFocusHere();
        editing.rename_focus_pending = false;
        run.request_repaint();
    }
    const std::string id = numbered("##rename_slot", slot);
    text_field_keeping_escape(id.c_str(), editing.edit_text);
    const bool lost_focus = ImGui::IsItemDeactivated();
    focusable(run, row, true);
    ImGui::PopFont();
    record(run, ProbeControl::TextField, {}, pos, size, theme_text_color(), std::nullopt, FontSize::Body12);
    if (run.probe != nullptr) run.probe->last()->text = editing.edit_text;
    // A deactivation seen in the frame that asks for focus is not taken as the end of the edit.
    // After that, any loss of focus commits the text, and Escape keeps what was typed through
    // text_field_keeping_escape.
    if (!giving_focus && lost_focus) {
        run.push(UiActionKind::RenameSlot, slot, editing.edit_text);
        // Clearing rename_slot makes ui_slot_label draw the caption button again from the next
        // frame.
        editing.rename_slot.reset();
        run.request_repaint();
    }
}

}  // namespace

void ui_slot_header_layout(UiRun& run, const LogicalRect& rect, std::size_t slot) {
    const ClipScope clip(rect);
    Row row(rect);
    ui_slot_header(run, row, slot, slot_color_of(run, slot));
}

void ui_slot_header(UiRun& run, Row& row, std::size_t slot, Color slot_color) {
    row.add_space(6.0f);
    ui_slot_label(run, row, slot, slot_color, 14.0f, HEADER_LABEL_TEXT);
    // The marker shows only for an active slot, whatever the page state says.
    if (run.input.config.slots[slot].active && run.input.slots[slot].loading) {
        label(run, row, "...", FontSize::Small11, LOADING_TEXT);
    }
    Row right = row.rest_right_to_left();
    ui_slot_header_buttons(run, right, slot, slot_color);
}

// Drawn right to left, so the open/close button is rightmost, then "Max", then sound.
void ui_slot_header_buttons(UiRun& run, Row& row, std::size_t slot, Color slot_color) {
    const SlotConfig& config = run.input.config.slots[slot];
    row.add_space(4.0f);
    ButtonLook toggle;
    toggle.font = FontSize::Body12;
    toggle.min_size = ImVec2(20.0f, 18.0f);
    // "×" and "+" both queue ToggleSlotActive; only the caption and hover text follow the slot's
    // state.
    if (button(run, row, config.active ? "×" : "+", toggle,
               config.active ? "Fechar janela" : "Abrir janela", numbered("toggle", slot))) {
        run.push(UiActionKind::ToggleSlotActive, slot);
    }
    // A closed slot shows only the open button.
    if (!config.active) return;
    ButtonLook maximize;
    maximize.font = FontSize::Small11;
    maximize.min_size = ImVec2(34.0f, 18.0f);
    // The shortcut shown is 1-based: slot 0 reads Ctrl+1.
    if (button(run, row, "Max", maximize, "Maximizar (Ctrl+" + std::to_string(slot + 1) + ")",
               numbered("max", slot))) {
        run.push(UiActionKind::MaximizeSlot, slot);
    }
    ButtonLook sound;
    sound.font = FontSize::Small11;
    // A muted slot shows grey text; otherwise the caption takes the slot's colour.
    sound.text = config.muted ? MUTED_TEXT : slot_color;
    sound.min_size = ImVec2(38.0f, 18.0f);
    if (button(run, row, config.muted ? "Mudo" : "Som", sound, "Silenciar / Ativar som",
               numbered("sound", slot))) {
        run.push(UiActionKind::ToggleSlotMuted, slot);
    }
}

void ui_slot_label(UiRun& run, Row& row, std::size_t slot, Color slot_color, float swatch_size,
                   Color label_color) {
    ButtonLook swatch;
    swatch.font = FontSize::Small10;
    swatch.fill = slot_color;
    swatch.outline = WHITE;
    swatch.rounding = SWATCH_ROUNDING;
    swatch.min_size = ImVec2(swatch_size, swatch_size);
    // The caption is only blanks, so the swatch shows nothing but its fill and outline at
    // swatch_size.
    if (button(run, row, "  ", swatch, "Personalizar cor e nome desta janela", numbered("swatch", slot))) {
        on_swatch_click(run, slot);
    }

    UiEditing& editing = run.editing;
    // While this slot is being renamed, the field takes the caption's place and nothing else is
    // drawn.
    if (editing.rename_slot == slot) {
        rename_field(run, row, slot);
        return;
    }
    const SlotConfig& config = run.input.config.slots[slot];
    ButtonLook caption;
    caption.font = FontSize::Body12;
    caption.text = label_color;
    caption.transparent = true;
    caption.min_size = ImVec2(28.0f, 18.0f);
    const bool clicked = button(run, row, config.label, caption, "Clique para alterar o nome",
                                numbered("label", slot));
    // Checked right after the button, since IsItemHovered answers for the last submitted item; the
    // text cursor marks the caption as editable.
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    // Starts a rename seeded with the current label; on the next frame rename_field draws the
    // field and gives it focus.
    if (clicked) {
        editing.rename_slot = slot;
        editing.edit_text = config.label;
        editing.rename_focus_pending = true;
        run.request_repaint();
    }
}

void ui_closed_slot_layout(UiRun& run, const LogicalRect& rect, std::size_t slot) {
    const ClipScope clip(rect);
    Row row(rect);
    ui_closed_slot_button(run, row, slot, slot_color_of(run, slot));
}

void ui_closed_slot_button(UiRun& run, Row& row, std::size_t slot, Color slot_color) {
    ButtonLook look;
    look.font = FontSize::Large14;
    look.text = slot_color;
    // The button takes the row's whole free width and height, so the whole placeholder is
    // clickable.
    look.min_size = ImVec2(row.free_width(), row.height());
    if (button(run, row, "+ Abrir Velmarch (" + run.input.config.slots[slot].label + ")", look, {},
               numbered("open", slot))) {
        run.push(UiActionKind::ToggleSlotActive, slot);
    }
}

}  // namespace brindova::ui
