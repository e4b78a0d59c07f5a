// Keyboard use of the interface: Tab and Shift+Tab go round the controls of
// one bar (or header, or panel) from left to right, whatever order they were
// placed in; ImGui's own navigation moves with the arrows and activates with
// Space. Text fields keep their keys while they are edited.

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <vector>

#include "ui/gui_input.h"
#include "ui/ui_widgets.h"

namespace brindova::ui {
namespace {

constexpr ImU32 ALL_DIRECTIONS = (1U << ImGuiDir_Left) | (1U << ImGuiDir_Right) | (1U << ImGuiDir_Up) |
                                 (1U << ImGuiDir_Down);

}  // namespace

void focusable(UiRun& run, const Row& row, bool text_field) {
    const ImGuiID id = ImGui::GetItemID();
    if (id == 0) return;
    const ImVec2 min = ImGui::GetItemRectMin();
    const ImVec2 max = ImGui::GetItemRectMax();
    run.focusables.push_back(
        Focusable{id, row.bounds(), LogicalRect{min.x, min.y, max.x - min.x, max.y - min.y}, text_field});
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (text_field && g.ActiveId == id) {
        g.ActiveIdUsingNavDirMask |= ALL_DIRECTIONS;
        g.ActiveIdUsingNavInputMask |= 1U << ImGuiNavInput_Cancel;
    }
}

TabPress take_tab_press() {
    const ImGuiIO& io = ImGui::GetIO();
    TabPress tab;
    tab.pressed = ImGui::IsKeyPressed(tab_key_index(), true) && !io.KeyCtrl && !io.KeyAlt;
    if (!tab.pressed) return tab;
    tab.backwards = io.KeyShift;
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    tab.from = g.ActiveId != 0 ? g.ActiveId : g.NavId;
    if (g.ActiveId != 0) ImGui::ClearActiveID();
    return tab;
}

void move_focus(UiRun& run, const TabPress& tab) {
    if (!tab.pressed || run.focusables.empty()) return;
    const auto from = std::find_if(run.focusables.begin(), run.focusables.end(),
                                   [&](const Focusable& f) { return f.id == tab.from; });
    const Focusable* target = &run.focusables.front();
    if (from != run.focusables.end()) {
        std::vector<const Focusable*> row;
        for (const Focusable& f : run.focusables) {
            if (f.row == from->row) row.push_back(&f);
        }
        std::stable_sort(row.begin(), row.end(),
                         [](const Focusable* a, const Focusable* b) { return a->rect.x < b->rect.x; });
        const auto at = static_cast<std::size_t>(
            std::find(row.begin(), row.end(), &*from) - row.begin());
        const std::size_t next = tab.backwards ? (at + row.size() - 1) % row.size() : (at + 1) % row.size();
        target = row[next];
    }

    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImGui::SetFocusID(target->id, window);
    // Arrows then move on from where Tab left the focus.
    const float x = target->rect.x - window->Pos.x;
    const float y = target->rect.y - window->Pos.y;
    window->NavRectRel[g.NavLayer] = ImRect(x, y, x + target->rect.width, y + target->rect.height);
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
    if (target->text_field) {
        // Editing starts in the next frame, as when ImGui tabs into a field.
        g.NavNextActivateId = target->id;
        g.NavNextActivateFlags = ImGuiActivateFlags_PreferInput;
    }
    run.request_repaint();
}

}  // namespace brindova::ui
