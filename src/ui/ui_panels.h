#pragma once

// The panels and controls of the interface, each drawn into the current
// ImGui window during one run of the frame root.

#include <cstddef>
#include <string>

#include "shell_types/app_state.h"
#include "ui/ui_widgets.h"

namespace brindova::ui {

void ui_central_panel(UiRun& run);

// Brand bar and update button.
void ui_brand_bar_layout(UiRun& run, const LogicalRect& rect);
void ui_brand_bar(UiRun& run, Row& row);
void ui_brand_bar_right(UiRun& run, Row& row);
void ui_update_button(UiRun& run, Row& row, const UpdateStatus& status, bool compact);

// Slot cell header, slot label and the closed-slot button.
void ui_slot_header_layout(UiRun& run, const LogicalRect& rect, std::size_t slot);
void ui_slot_header(UiRun& run, Row& row, std::size_t slot, Color slot_color);
void ui_slot_header_buttons(UiRun& run, Row& row, std::size_t slot, Color slot_color);
void ui_slot_label(UiRun& run, Row& row, std::size_t slot, Color slot_color, float swatch_size,
                   Color label_color);
void ui_closed_slot_layout(UiRun& run, const LogicalRect& rect, std::size_t slot);
void ui_closed_slot_button(UiRun& run, Row& row, std::size_t slot, Color slot_color);
// Why the open slot has no page, wrapped and clipped to `area`.
void ui_slot_failure(UiRun& run, const LogicalRect& area, const std::string& text);

// The maximised view's bar.
void ui_maximized_bar_layout(UiRun& run, const LogicalRect& rect, std::size_t slot, double zoom);
void ui_maximized_bar(UiRun& run, Row& row, std::size_t slot, double zoom);
void ui_maximized_bar_right(UiRun& run, Row& row, std::size_t slot, double zoom);

// The slot editor.
void ui_slot_editor_panel(UiRun& run, const LogicalRect& rect, std::size_t slot);
void ui_slot_editor_layout(UiRun& run, const LogicalRect& rect, std::size_t slot);
void ui_slot_editor(UiRun& run, Row& row, std::size_t slot);
void ui_slot_editor_footer(UiRun& run, Row& row, std::size_t slot);

// The save-password prompt.
void ui_credential_prompt_bar(UiRun& run, const LogicalRect& rect, const PendingCredential& pending);
void ui_credential_prompt_layout(UiRun& run, const LogicalRect& rect, const std::string& question,
                                 Color slot_color);
void ui_credential_prompt(UiRun& run, Row& row, const std::string& question, Color slot_color);
void ui_credential_prompt_buttons(UiRun& run, Row& row);

// The slot colour of slot `slot`, the fallback for an index out of range.
Color slot_color_of(const UiRun& run, std::size_t slot);

// Text fields keep ImGui's editing, but Escape must end an edit keeping the
// typed text (ImGui would restore the text from before the edit).
bool text_field_keeping_escape(const char* id, std::string& text, const char* hint = nullptr);

}  // namespace brindova::ui
