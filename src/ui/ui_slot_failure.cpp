// Why an open slot shows no page, written where the page would be: a program
// started from the desktop has no standard error stream to read it on.

#include <algorithm>

#include <imgui.h>

#include "ui/ui_panels.h"

namespace brindova::ui {
namespace {

constexpr Color FAILURE_TEXT_COLOR = 0xE6EAF0;
constexpr float FAILURE_TEXT_MARGIN = 12.0f;

}  // namespace

void ui_slot_failure(UiRun& run, const LogicalRect& area, const std::string& text) {
    const float wrap_width = std::max(area.width - 2.0f * FAILURE_TEXT_MARGIN, 1.0f);
    ImFont* font = font_of(FontSize::Default);
    const float font_size = font_points_of(FontSize::Default);
    const ImVec2 size = font->CalcTextSizeA(font_size, FLT_MAX, wrap_width, text.data(), text.data() + text.size());
    const ImVec2 pos(area.x + FAILURE_TEXT_MARGIN,
                     area.y + std::max((area.height - size.y) * 0.5f, FAILURE_TEXT_MARGIN));
    const ImVec4 clip(area.x, area.y, area.x + area.width, area.y + area.height);
    ImGui::GetWindowDrawList()->AddText(font, font_size, pos, to_imgui(FAILURE_TEXT_COLOR), text.data(),
                                        text.data() + text.size(), wrap_width, &clip);
    // The probe gets the part of the text's box that shows.
    const ImVec2 shown_min(std::max(pos.x, clip.x), std::max(pos.y, clip.y));
    const ImVec2 shown_max(std::min(pos.x + size.x, clip.z), std::min(pos.y + size.y, clip.w));
    record(run, ProbeControl::Label, text, shown_min,
           ImVec2(std::max(shown_max.x - shown_min.x, 0.0f), std::max(shown_max.y - shown_min.y, 0.0f)),
           FAILURE_TEXT_COLOR, std::nullopt, FontSize::Default);
}

}  // namespace brindova::ui
