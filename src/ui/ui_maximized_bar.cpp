/*
 * Draws the bar above a maximised slot in two runs. The left-to-right run holds the grid button,
 * the slot label, back and reload, the address field with its "Ir" button, and one numbered button
 * per slot. The right-to-left run holds version, update, sound, eco, aspect and zoom controls.
 * Controls only queue actions on the run; the address text in run.editing.url_input lasts across
 * frames and is resynced from the page's url whenever nobody is editing it.
 */
#include <algorithm>
#include <string>

#include "ui/ui_panels.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include "ui/layout_geometry.h"
#include "updater/app_version.h"

namespace brindova::ui {
namespace {

constexpr Color STRONG_TEXT = WHITE;  // the dark theme's text is already its brightest
constexpr Color OTHER_SLOT_FILL = 0x20242E;
constexpr Color VERSION_TEXT = 0x9BA5B4;
constexpr Color ECO_ON_TEXT = 0x66BB6A;
constexpr Color ECO_OFF_TEXT = 0xC8CDD7;
constexpr Color ZOOM_TEXT = 0xC8CDD7;
// Signed step carried by ZoomStep actions: +0.05 for "+", -0.05 for "-".
constexpr float ZOOM_STEP = 0.05f;

// A button with the default ButtonLook; an empty hover string gives no hover text, since
// hover_text returns early on empty text.
bool plain_button(UiRun& run, Row& row, std::string_view caption, std::string_view hover,
                  std::string_view id) {
    return button(run, row, caption, ButtonLook{}, hover, id);
}

// Writes the normalised address back into the field before queuing it, so the field shows exactly
// what NavigateSlot carries; the move happens after that copy, so the field keeps its text.
void navigate(UiRun& run, std::size_t slot) {
    std::string target = normalize_slot_url(run.editing.url_input);
    run.editing.url_input = target;
    run.push(UiActionKind::NavigateSlot, slot, std::move(target));
}

// True only on the frame the key goes down: repeat is off, so holding Enter does not navigate
// again each frame.
bool enter_pressed() {
    return ImGui::IsKeyPressedMap(ImGuiKey_Enter, false) || ImGui::IsKeyPressedMap(ImGuiKey_KeyPadEnter, false);
}

}  // namespace

// Clips all drawing to rect and lays the bar out as one Row over it; the clip is popped when this
// returns.
void ui_maximized_bar_layout(UiRun& run, const LogicalRect& rect, std::size_t slot, double zoom) {
    const ClipScope clip(rect);
    Row row(rect);
    ui_maximized_bar(run, row, slot, zoom);
}

void ui_maximized_bar(UiRun& run, Row& row, std::size_t slot, double zoom) {
    const UiFrameInput& input = run.input;
    UiEditing& editing = run.editing;
    // slot indexes input.slots without a check, so callers must pass an index in range.
    const SlotPageState& page = input.slots[slot];
    const Color color = slot_color_of(run, slot);

    row.add_space(6.0f);
    ButtonLook grid;
    grid.font = FontSize::Body12;
    grid.text = STRONG_TEXT;
    if (button(run, row, "Grade", grid, "Voltar para as 4 janelas (Ctrl+G)", "grid")) {
        run.push(UiActionKind::ShowGrid);
    }
    ui_slot_label(run, row, slot, color, 16.0f, color);
    if (plain_button(run, row, "<", "Voltar", "back")) run.push(UiActionKind::GoBack, slot);
    // The reload caption becomes "..." while the page reports loading; either caption queues
    // ReloadSlot.
    if (plain_button(run, row, page.loading ? "..." : "R", "Recarregar", "reload")) {
        run.push(UiActionKind::ReloadSlot, slot);
    }

    // Address field. While nobody edits it, it shows the page's address as
    // soon as the page reports it. A press elsewhere takes the focus from the
    // field at once, but the click it starts lands only on the release: the
    // typed text stays until then, so a click on "Ir" still sends what was
    // typed.
    const ImGuiID field = ImGui::GetID("##address");
    const bool press_pending =
        ImGui::IsMouseDown(ImGuiMouseButton_Left) || ImGui::IsMouseReleased(ImGuiMouseButton_Left);
    // Overwrite only when the field is not the active item, no left press is under way and the
    // text differs.
    if (ImGui::GetActiveID() != field && !press_pending && editing.url_input != page.url) {
        editing.url_input = page.url;
    }
    // Leaves 560 points for the controls after the field but never goes below 120: 700 free gives
    // 140, 600 free gives 120.
    const float width = std::max(row.free_width() - 560.0f, 120.0f);
    ImGui::PushFont(font_of(FontSize::Default));
    const ImVec2 size(width, ImGui::GetFrameHeight());
    const ImVec2 pos = row.place(size);
    ImGui::SetCursorScreenPos(pos);
    ImGui::SetNextItemWidth(width);
    const std::string hint(DEFAULT_START_URL);
    // Edits url_input in place through the std::string overload; the hint shows only while the
    // text is empty.
    ImGui::InputTextWithHint("##address", hint.c_str(), &editing.url_input);
    focusable(run, row, true);
    // Read before the "Ir" button is submitted, since IsItemDeactivated answers for the field as
    // the last item.
    const bool lost_focus = ImGui::IsItemDeactivated();
    ImGui::PopFont();
    record(run, ProbeControl::TextField, {}, pos, size, theme_text_color(), std::nullopt, FontSize::Default);
    // last() is the item record just added, which exists whenever a probe is set.
    if (run.probe != nullptr) run.probe->last()->text = editing.url_input;
    // Pressing Enter ends the edit and deactivates the field in the same frame; losing focus any
    // other way does not navigate.
    if (lost_focus && enter_pressed()) navigate(run, slot);
    if (plain_button(run, row, "Ir", {}, "go")) navigate(run, slot);
    // The field gave up an edit in this frame: what it drew is out of date.
    const bool press_held = ImGui::IsMouseDown(ImGuiMouseButton_Left);
    // Here only a held button blocks the resync. On the release frame the click on "Ir" has
    // already sent the typed text above, so the field can return to the page's address. The
    // repaint lets the next frame draw the new text.
    if (ImGui::GetActiveID() != field && !press_held && editing.url_input != page.url) {
        editing.url_input = page.url;
        run.request_repaint();
    }

    vertical_separator(run, row);
    // Captions run from 1 to SLOT_COUNT. The current slot gets white text on its own colour; the
    // others get their colour as text on OTHER_SLOT_FILL.
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        ButtonLook look;
        look.font = FontSize::Small11;
        look.min_size = ImVec2(22.0f, 20.0f);
        if (i == slot) {
            look.text = WHITE;
            look.fill = color;
        } else {
            look.text = slot_color_of(run, i);
            look.fill = OTHER_SLOT_FILL;
        }
        const std::string number = std::to_string(i + 1);
        // config.slots is indexed for every i below SLOT_COUNT, so it must hold at least that many
        // entries.
        const std::string hover = "Ir para " + input.config.slots[i].label + " (Ctrl+" + number + ")";
        if (button(run, row, number, look, hover, "goto" + number)) {
            run.push(UiActionKind::MaximizeSlot, i);
        }
    }
    // The copy keeps the row's current edges, so the right-hand controls fill, from the right edge
    // inwards, what the left run left over.
    Row right = row.rest_right_to_left();
    ui_maximized_bar_right(run, right, slot, zoom);
}

// The row runs right to left, so on screen the order is reversed: the version label is rightmost
// and the zoom-out button leftmost.
void ui_maximized_bar_right(UiRun& run, Row& row, std::size_t slot, double zoom) {
    const AppConfig& config = run.input.config;
    const SlotConfig& slot_config = config.slots[slot];
    row.add_space(6.0f);
    std::string version = "v";
    version += APP_VERSION;
    label(run, row, version, FontSize::Small11, VERSION_TEXT);
    ui_update_button(run, row, run.input.update_status, true);
    if (plain_button(run, row, slot_config.muted ? "Mudo" : "Som", {}, "max_sound")) {
        run.push(UiActionKind::ToggleSlotMuted, slot);
    }
    ButtonLook eco;
    eco.text = config.eco_mode ? ECO_ON_TEXT : ECO_OFF_TEXT;
    if (button(run, row, config.eco_mode ? "Eco" : "Full", eco,
               "Modo Eco: economiza CPU/RAM (reduz FPS em segundo plano/grade e bloqueia streams Twitch)",
               "eco")) {
        run.push(UiActionKind::ToggleEcoMode);
    }
    if (plain_button(run, row, config.lock_aspect_ratio ? "16:9" : "Livre",
                     "Alternar trava de aspecto 16:9 / Preencher", "aspect")) {
        run.push(UiActionKind::ToggleAspectLock);
    }
    // A slot with its own max zoom shows "Fixo" even with auto zoom on, and a click then queues
    // ResetZoom for that slot instead of toggling auto zoom.
    const bool custom = slot_config.custom_max_zoom.has_value();
    if (plain_button(run, row, config.auto_zoom && !custom ? "Auto" : "Fixo",
                     "Resetar para zoom automático", "zoom_mode")) {
        if (custom) {
            run.push(UiActionKind::ResetZoom, slot);
        } else {
            run.push(UiActionKind::ToggleAutoZoom);
        }
    }
    if (plain_button(run, row, "+", "Aumentar zoom", "zoom_in")) {
        run.push(UiActionKind::ZoomStep, slot, {}, ZOOM_STEP);
    }
    // Placed between the two zoom buttons, so right to left "+" lands right of the percentage and
    // "-" left of it.
    label(run, row, zoom_percent_text(zoom), FontSize::Small11, ZOOM_TEXT);
    if (plain_button(run, row, "-", "Diminuir zoom", "zoom_out")) {
        run.push(UiActionKind::ZoomStep, slot, {}, -ZOOM_STEP);
    }
}

}  // namespace brindova::ui
