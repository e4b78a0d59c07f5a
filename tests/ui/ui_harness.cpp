/*
 * Drives the real frame root without a real window. Each frame() copies the public fields into a
 * UiFrameInput and a UiEditing, then runs one GUI pass through ui::run_gui_pass. It keeps the
 * pass's slot layouts and hands the frame a pointer to probe_, which the lookups then read. The
 * input methods only queue platform events on input_, and those reach the interface on the next
 * frame. Tests therefore queue input, then call frame or settle, then query controls.
 */
#include "ui_harness.h"

namespace brindova::testing {

// input_ is built from window_, which works only because window_ is declared before input_.
UiHarness::UiHarness(float width_points, float height_points)
    : width(width_points),
      height(height_points),
      window_(std::make_shared<platform::fake::FakeWindow>(1, platform::WindowAttributes{})),
      input_(window_) {
    // Each slot's page starts at the URL its configured slot holds.
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) slots[i].url = config.slots[i].url;
}

UiFrameInput UiHarness::frame_input() {
    // Built afresh each frame, so field changes made between frames take effect on the next pass.
    UiFrameInput input{view, pending, config, update_status, slots};
    input.has_saved_logins = has_saved_logins;
    input.width = width;
    input.height = height;
    input.probe = &probe_;
    return input;
}

UiEditing UiHarness::editing() {
    return UiEditing{color_editor_slot, rename_slot, url_input_slot, edit_text,
                     url_input,         rename_focus_pending, editor_rgb};
}

ui::GuiPassOutput UiHarness::frame() {
    const UiFrameInput input = frame_input();
    UiEditing edit = editing();
    ui::GuiPassOutput output = ui::run_gui_pass(context_, input_, ui::GuiPassFrame{width, height, pixels_per_point},
                                                [&] { return ui_frame(input, edit); });
    // Kept so layouts() answers for the frame just run.
    layouts_ = output.result.layouts;
    return output;
}

// Stops at the first frame that asks for no immediate repaint. With the default limit of 8, an
// interface that keeps asking fails the test but still returns the actions gathered.
UiActions UiHarness::settle(int limit) {
    UiActions all;
    for (int i = 0; i < limit; ++i) {
        ui::GuiPassOutput output = frame();
        for (UiAction& action : output.result.actions) all.push_back(std::move(action));
        if (!output.repaint_now) return all;
    }
    ADD_FAILURE() << "the interface kept asking for frames";
    return all;
}

// nth counts matches from zero. On a miss the test is failed and an empty static item is returned,
// so the caller can go on without a null check.
const ProbeItem& UiHarness::control(std::string_view caption, std::size_t nth) const {
    const ProbeItem* item = probe_.find(caption, nth);
    if (item == nullptr) {
        ADD_FAILURE() << "no control \"" << caption << "\" (#" << nth << ") in the last frame";
        static const ProbeItem missing{};
        return missing;
    }
    return *item;
}

// Matches are counted in probe order, and nth of them are skipped before one is returned.
const ProbeItem& UiHarness::control_with_hover(std::string_view hover, std::size_t nth) const {
    for (const ProbeItem& item : probe_.items()) {
        if (item.hover_text == hover) {
            if (nth == 0) return item;
            --nth;
        }
    }
    ADD_FAILURE() << "no control with hover text \"" << hover << "\"";
    static const ProbeItem missing{};
    return missing;
}

// More than one focused item fails the test. The last one found is returned.
const ProbeItem* UiHarness::focused() const {
    const ProbeItem* found = nullptr;
    for (const ProbeItem& item : probe_.items()) {
        if (!item.focused) continue;
        if (found != nullptr) ADD_FAILURE() << "two controls hold the focus";
        found = &item;
    }
    return found;
}

void UiHarness::move_to(float x, float y) {
    input_.on_event(platform::CursorMoved{static_cast<double>(x), static_cast<double>(y)});
}

void UiHarness::press(bool down) {
    input_.on_event(platform::MouseInput{platform::MouseButton::Left, down});
}

// Sends a press carrying the text, then a release with no text.
void UiHarness::key(platform::Key key, std::string text) {
    input_.on_event(platform::KeyboardInput{key, platform::KeyState::Pressed, false, std::move(text)});
    input_.on_event(platform::KeyboardInput{key, platform::KeyState::Released, false, {}});
}

void UiHarness::type(std::string_view text) {
    // Each byte becomes its own key event, so a multi-byte UTF-8 character arrives as several
    // events.
    for (char c : text) key(platform::Key::Unidentified, std::string(1, c));
}

// Only the left Control and Shift are set, and every other modifier is cleared.
void UiHarness::set_modifiers(bool control, bool shift) {
    platform::Modifiers modifiers;
    modifiers.left_control = control;
    modifiers.left_shift = shift;
    input_.on_event(platform::ModifiersChanged{modifiers});
}

void UiHarness::window_focus(bool focused) { input_.on_event(platform::Focused{focused}); }

// Probe rects are in points and move_to takes physical pixels, so the centre is scaled by
// pixels_per_point.
UiActions UiHarness::click(const ProbeItem& item) {
    move_to((item.rect.x + item.rect.width * 0.5f) * pixels_per_point,
            (item.rect.y + item.rect.height * 0.5f) * pixels_per_point);
    press(true);
    press(false);
    return settle();
}

// Returns the earliest matching action, in the order the actions were gathered.
const UiAction* find_action(const UiActions& actions, UiActionKind kind) {
    for (const UiAction& action : actions) {
        if (action.kind == kind) return &action;
    }
    return nullptr;
}

}  // namespace brindova::testing
