/*
 * Draws the bar asking whether to save a login for one slot. It shows a fill with a one-point line
 * in the slot's colour along the bottom, a round dot, the question, and two buttons pushing
 * SaveCredential or DeclineCredential. The buttons are laid out before the question so that the
 * question is clipped to the space left of them.
 */
#include <algorithm>
#include <string>

#include "ui/ui_panels.h"

#include "ui/credential_question.h"

namespace brindova::ui {
namespace {

constexpr Color PROMPT_FILL = 0x1A212E;
constexpr Color QUESTION_TEXT = 0xEBF0F8;
constexpr Color SAVE_FILL = 0x2E7D32;
constexpr float PROMPT_MARGIN = 8.0f;
constexpr float DOT_SIZE = 10.0f;

}  // namespace

void ui_credential_prompt_bar(UiRun& run, const LogicalRect& rect, const PendingCredential& pending) {
    const Color color = slot_color_of(run, pending.slot);
    fill_rect(rect, PROMPT_FILL);
    // The line as a one-point strip of fill: a stroked line along a pixel
    // edge would be anti-aliased across two rows.
    fill_rect(LogicalRect{rect.x, rect.y + rect.height - 1.0f, rect.width, 1.0f}, color);
    // A slot index out of range gives an empty label; slot_color_of falls back on its own for the
    // same case.
    const std::string slot_label =
        pending.slot < SLOT_COUNT ? run.input.config.slots[pending.slot].label : std::string();
    ui_credential_prompt_layout(run, rect, credential_question(slot_label, pending.username, pending.origin),
                                color);
}

void ui_credential_prompt_layout(UiRun& run, const LogicalRect& rect, const std::string& question,
                                 Color slot_color) {
    const ClipScope clip(rect);
    Row row(rect);
    ui_credential_prompt(run, row, question, slot_color);
}

void ui_credential_prompt(UiRun& run, Row& row, const std::string& question, Color slot_color) {
    row.add_space(PROMPT_MARGIN);
    const ImVec2 size(DOT_SIZE, DOT_SIZE);
    // A corner radius of half the size turns the filled square into a circle.
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    ImGui::Dummy(size);  // senses hovering only
    ImGui::GetWindowDrawList()->AddRectFilled(pos, ImVec2(pos.x + DOT_SIZE, pos.y + DOT_SIZE),
                                              to_imgui(slot_color), DOT_SIZE * 0.5f);
    record(run, ProbeControl::Dot, {}, pos, size, slot_color, slot_color, FontSize::Default);
    // The buttons are placed first, so that a long question is cut where
    // they begin instead of being drawn over them.
    Row right = row.rest_right_to_left();
    ui_credential_prompt_buttons(run, right);
    const LogicalRect& bar = row.bounds();
    // Left edge of the space still free in the left-to-right row: the bar's right edge minus that
    // row's free width.
    const float left = bar.x + bar.width - row.free_width();
    // The clip is only as wide as the right row's free space after the buttons, never negative.
    const ClipScope clip(LogicalRect{left, bar.y, std::max(right.free_width(), 0.0f), bar.height});
    label(run, row, question, FontSize::Body12, QUESTION_TEXT);
}

void ui_credential_prompt_buttons(UiRun& run, Row& row) {
    // Since this row fills from the right, the margin comes first, then "Agora não" on the far
    // right, then "Salvar senha" to its left.
    row.add_space(PROMPT_MARGIN);
    ButtonLook decline;
    decline.font = FontSize::Small11;
    decline.min_size = ImVec2(72.0f, 20.0f);
    if (button(run, row, "Agora não", decline, {}, "decline_login")) {
        run.push(UiActionKind::DeclineCredential);
    }
    ButtonLook save;
    save.font = FontSize::Small11;
    save.text = WHITE;
    save.fill = SAVE_FILL;
    save.min_size = ImVec2(86.0f, 20.0f);
    if (button(run, row, "Salvar senha", save, {}, "save_login")) {
        run.push(UiActionKind::SaveCredential);
    }
}

}  // namespace brindova::ui
