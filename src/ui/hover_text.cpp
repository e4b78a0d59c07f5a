// Hover texts, drawn by the interface itself rather than as ImGui tooltips:
// an ImGui tooltip stays hidden in the frame it first appears in while it
// measures itself, and since frames are drawn on input only, a pointer that
// comes to rest would never see it; it also goes below the pointer, where a
// slot browser may cover it.

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/text.h"
#include "ui/hover_placement.h"
#include "ui/ui_widgets.h"

namespace brindova::ui {
namespace {

constexpr float PADDING_X = 6.0f;
constexpr float PADDING_Y = 3.0f;
// Lines of a long text wrap at this width while the free area is tall enough
// for them; otherwise they take the area's whole width.
constexpr float PREFERRED_WRAP_WIDTH = 480.0f;
constexpr std::string_view CUT_MARK = "...";

struct WrappedText {
    std::vector<std::string> lines;
    float width = 0.0f;
};

float text_width(ImFont* font, float size, std::string_view text) {
    return font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size()).x;
}

// Length of the UTF-8 sequence at the start of `text`, at least one byte.
std::size_t first_character_length(std::string_view text) {
    return std::max<std::size_t>(text::decode_utf8(text).length, 1);
}

// The longest start of `line` that, followed by the cut mark, fits `width`.
std::string cut_to_fit(ImFont* font, float size, std::string_view line, float width) {
    std::size_t keep = 0;
    while (keep < line.size()) {
        const std::size_t next = keep + first_character_length(line.substr(keep));
        std::string candidate(line.substr(0, next));
        candidate += CUT_MARK;
        if (text_width(font, size, candidate) > width) break;
        keep = next;
    }
    std::string cut(line.substr(0, keep));
    cut += CUT_MARK;
    return cut;
}

// Breaks `text` into lines no wider than `wrap_width` (at spaces where it
// can, inside a word where it must, and at every line break); with more than
// `max_lines` lines, the last one kept ends with the cut mark.
WrappedText wrap_text(ImFont* font, float size, std::string_view text, float wrap_width,
                      std::size_t max_lines) {
    WrappedText out;
    const float scale = size / font->FontSize;
    std::size_t paragraph_start = 0;
    bool cut = false;
    while (paragraph_start <= text.size() && !cut) {
        std::size_t paragraph_end = text.find('\n', paragraph_start);
        if (paragraph_end == std::string_view::npos) paragraph_end = text.size();
        const char* s = text.data() + paragraph_start;
        const char* end = text.data() + paragraph_end;
        do {
            const char* line_end = font->CalcWordWrapPositionA(scale, s, end, wrap_width);
            if (line_end <= s) line_end = std::min(end, s + first_character_length(std::string_view(s, static_cast<std::size_t>(end - s))));
            std::string_view line(s, static_cast<std::size_t>(line_end - s));
            while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.remove_suffix(1);
            s = line_end;
            while (s < end && *s == ' ') ++s;
            if (out.lines.size() + 1 == max_lines && (s < end || paragraph_end < text.size())) {
                out.lines.push_back(cut_to_fit(font, size, line, wrap_width));
                cut = true;
                break;
            }
            out.lines.emplace_back(line);
        } while (s < end);
        paragraph_start = paragraph_end + 1;
    }
    for (const std::string& line : out.lines) out.width = std::max(out.width, text_width(font, size, line));
    return out;
}

}  // namespace

void show_hover_text(UiRun& run) {
    if (!run.hover) return;
    const HoverRequest& hover = *run.hover;
    const LogicalRect area = hover_area(hover.row, run.layouts, run.input.width, run.input.height);
    ImFont* font = font_of(FontSize::Default);
    const float size = font->FontSize * font->Scale;
    const float widest = std::max(area.width - 2.0f * PADDING_X, 1.0f);
    const auto max_lines = static_cast<std::size_t>(
        std::max(std::floor((area.height - 2.0f * PADDING_Y) / size), 1.0f));
    WrappedText wrapped = wrap_text(font, size, hover.text, std::min(PREFERRED_WRAP_WIDTH, widest), SIZE_MAX);
    if (wrapped.lines.size() > max_lines) wrapped = wrap_text(font, size, hover.text, widest, max_lines);

    const float box_width = std::ceil(wrapped.width) + 2.0f * PADDING_X;
    const float box_height = static_cast<float>(wrapped.lines.size()) * size + 2.0f * PADDING_Y;
    const LogicalRect box = place_hover_box(hover.control, area, box_width, box_height);

    const ImGuiStyle& style = ImGui::GetStyle();
    ImDrawList& draw = *ImGui::GetForegroundDrawList();
    const ImVec2 min(box.x, box.y);
    const ImVec2 max(box.x + box.width, box.y + box.height);
    draw.AddRectFilled(min, max, ImGui::GetColorU32(ImGuiCol_PopupBg), style.PopupRounding);
    if (style.PopupBorderSize > 0.0f) {
        draw.AddRect(min, max, ImGui::GetColorU32(ImGuiCol_Border), style.PopupRounding, ImDrawFlags_None,
                     style.PopupBorderSize);
    }
    const ImU32 color = ImGui::GetColorU32(ImGuiCol_Text);
    for (std::size_t i = 0; i < wrapped.lines.size(); ++i) {
        const std::string& line = wrapped.lines[i];
        const ImVec2 at(box.x + PADDING_X, box.y + PADDING_Y + static_cast<float>(i) * size);
        draw.AddText(font, size, at, color, line.data(), line.data() + line.size());
    }
    if (run.probe != nullptr) run.probe->set_hover_shown(ShownHover{hover.text, box, area, wrapped.lines});
}

}  // namespace brindova::ui
