/*
 * Draws the slot editor strip: a name field, the palette swatches and three 0–255 fields for red,
 * green and blue, then on the right an OK button and, only when the slot has saved logins, a
 * button to clear them. The working name and colour live in run.editing.edit_text and editor_rgb,
 * which on_swatch_click seeds when the editor opens. Every edit updates that state and queues
 * RenameSlot or SetSlotColor at once, so the slot changes while the editor is still open. OK sends
 * the name once more and closes the editor by clearing color_editor_slot.
 */
#include <algorithm>
#include <array>
#include <string>

#include "ui/ui_panels.h"

#include <imgui_internal.h>

#include "ui/slot_palette.h"

namespace brindova::ui {
namespace {

constexpr Color EDITOR_FILL = 0x1C202A;
constexpr Color CLEAR_LOGINS_TEXT = 0xEF9A9A;
constexpr float NAME_FIELD_WIDTH = 110.0f;
constexpr float COMPONENT_FIELD_WIDTH = 40.0f;
constexpr float SWATCH_ROUNDING = 4.0f;

void name_field(UiRun& run, Row& row, std::size_t slot) {
    // The font is pushed before GetFrameHeight so the field's height matches Small11 text.
    ImGui::PushFont(font_of(FontSize::Small11));
    const ImVec2 size(NAME_FIELD_WIDTH, ImGui::GetFrameHeight());
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    ImGui::SetNextItemWidth(NAME_FIELD_WIDTH);
    const std::string id = numbered("##editor_name", slot);
    const bool changed = text_field_keeping_escape(id.c_str(), run.editing.edit_text);
    focusable(run, row, true);
    ImGui::PopFont();
    record(run, ProbeControl::TextField, {}, pos, size, theme_text_color(), std::nullopt, FontSize::Small11);
    if (run.probe != nullptr) run.probe->last()->text = run.editing.edit_text;
    // A RenameSlot is queued on every frame the text changes, so the slot's name follows the
    // typing.
    if (changed) run.push(UiActionKind::RenameSlot, slot, run.editing.edit_text);
}

// One component of the working colour; returns whether it changed.
bool component_field(UiRun& run, Row& row, std::size_t slot, const char* name, std::uint8_t& value) {
    label(run, row, name, FontSize::Small10, std::nullopt);
    ImGui::PushFont(font_of(FontSize::Small11));
    const ImVec2 size(COMPONENT_FIELD_WIDTH, ImGui::GetFrameHeight());
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    ImGui::SetNextItemWidth(COMPONENT_FIELD_WIDTH);
    // DragInt works on int, so the byte is widened, edited and narrowed back. AlwaysClamp also
    // bounds typed values, and the clamp before the cast keeps the narrowing in range.
    int number = value;
    // Joins component and slot, e.g. "##component_G2" for green in slot 2, so the three fields and
    // each slot's fields keep apart.
    const std::string id = std::string("##component_") + name + std::to_string(slot);
    const bool changed = ImGui::DragInt(id.c_str(), &number, 1.0f, 0, 255, "%d", ImGuiSliderFlags_AlwaysClamp);
    focusable(run, row, true);
    ImGui::PopFont();
    // The field has no caption of its own, so the probe gets "drag R", "drag G" or "drag B" to
    // find it by.
    record(run, ProbeControl::DragField, std::string("drag ") + name, pos, size, theme_text_color(),
           std::nullopt, FontSize::Small11);
    if (run.probe != nullptr) run.probe->last()->text = std::to_string(number);
    if (!changed) return false;
    value = static_cast<std::uint8_t>(std::clamp(number, 0, 255));
    return true;
}

}  // namespace

// Paints the strip's background before any control is drawn over it.
void ui_slot_editor_panel(UiRun& run, const LogicalRect& rect, std::size_t slot) {
    fill_rect(rect, EDITOR_FILL);
    ui_slot_editor_layout(run, rect, slot);
}

void ui_slot_editor_layout(UiRun& run, const LogicalRect& rect, std::size_t slot) {
    const ClipScope clip(rect);
    Row row(rect);
    ui_slot_editor(run, row, slot);
}

void ui_slot_editor(UiRun& run, Row& row, std::size_t slot) {
    UiEditing& editing = run.editing;
    row.add_space(6.0f);
    label(run, row, "Nome:", FontSize::Small11, std::nullopt);
    name_field(run, row, slot);
    vertical_separator(run, row);
    label(run, row, "Cor:", FontSize::Small11, std::nullopt);
    // Each palette entry becomes a 16-point swatch with a single-space caption. A click copies the
    // entry's RGB into editor_rgb, so the number fields show it on the next frame, and sends the
    // entry's hex text unchanged.
    for (std::size_t k = 0; k < SLOT_PALETTE.size(); ++k) {
        const PaletteEntry& entry = SLOT_PALETTE[k];
        ButtonLook swatch;
        swatch.font = FontSize::Small10;
        swatch.fill = to_color(entry.color);
        swatch.rounding = SWATCH_ROUNDING;
        swatch.min_size = ImVec2(16.0f, 16.0f);
        if (button(run, row, " ", swatch, entry.name, "palette" + std::to_string(k))) {
            editing.editor_rgb = {entry.color.r, entry.color.g, entry.color.b};
            run.push(UiActionKind::SetSlotColor, slot, std::string(entry.color_hex));
        }
    }
    vertical_separator(run, row);
    // Edited on a copy so all three fields start from the same values; |= instead of || keeps the
    // later fields drawn when an earlier one changed.
    std::array<std::uint8_t, 3> working = editing.editor_rgb;
    bool changed = false;
    changed |= component_field(run, row, slot, "R", working[0]);
    changed |= component_field(run, row, slot, "G", working[1]);
    changed |= component_field(run, row, slot, "B", working[2]);
    if (changed) {
        // One SetSlotColor per frame carries all three components, formatted as hex text.
        editing.editor_rgb = working;
        run.push(UiActionKind::SetSlotColor, slot, format_color_hex(working));
    }
    Row right = row.rest_right_to_left();
    ui_slot_editor_footer(run, right, slot);
}

// Drawn right to left, so OK is rightmost and the clear button sits to its left.
void ui_slot_editor_footer(UiRun& run, Row& row, std::size_t slot) {
    row.add_space(6.0f);
    ButtonLook ok;
    ok.font = FontSize::Small11;
    if (button(run, row, "OK", ok, {}, numbered("editor_ok", slot))) {
        run.push(UiActionKind::RenameSlot, slot, run.editing.edit_text);
        // Clearing color_editor_slot closes the editor; the swatch click toggles the same state.
        run.editing.color_editor_slot.reset();
    }
    // Without saved logins for this slot the clear button is not drawn at all.
    if (!run.input.has_saved_logins[slot]) return;
    ButtonLook clear;
    clear.font = FontSize::Small11;
    clear.text = CLEAR_LOGINS_TEXT;
    if (button(run, row, "Limpar senha", clear, "Remover senhas salvas desta janela",
               numbered("clear_logins", slot))) {
        run.push(UiActionKind::ClearSavedCredentials, slot);
    }
}

}  // namespace brindova::ui
