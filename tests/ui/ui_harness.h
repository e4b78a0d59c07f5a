#pragma once

// Runs the interface headless: a GUI context with ImGui's built-in font, the
// window adapter over a fake window, and the App's state that the frame root
// reads and edits. Controls are found through the probe and used through
// window events, as a user would.

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_window.h"
#include "ui/gui_pass.h"

namespace brindova::testing {

class UiHarness {
public:
    explicit UiHarness(float width = 1366.0f, float height = 820.0f);

    // State the frame root reads; change it freely between frames.
    AppConfig config = AppConfig::defaults();
    ViewMode view = ViewGrid{};
    std::optional<PendingCredential> pending;
    UpdateStatus update_status = update_status::Checking{};
    SlotPageStates slots;
    std::array<bool, SLOT_COUNT> has_saved_logins{};
    float width;
    float height;
    float pixels_per_point = 1.0f;

    // The editing state, as the App holds it.
    std::optional<std::size_t> color_editor_slot;
    std::optional<std::size_t> rename_slot;
    std::optional<std::size_t> url_input_slot;
    std::string edit_text;
    std::string url_input;
    bool rename_focus_pending = false;
    std::array<std::uint8_t, 3> editor_rgb{0xE5, 0x39, 0x35};

    // One GUI pass with the real frame root.
    ui::GuiPassOutput frame();
    // Frames until no input is queued and no repaint is asked for (at most
    // `limit`); returns the actions of all of them, in order.
    UiActions settle(int limit = 8);

    const UiProbe& probe() const { return probe_; }
    // The slot layouts of the last frame.
    const SlotLayouts& layouts() const { return layouts_; }
    // The control with this caption (or hover text) in the last frame; fails
    // the test when there is none.
    const ProbeItem& control(std::string_view caption, std::size_t nth = 0) const;
    const ProbeItem& control_with_hover(std::string_view hover, std::size_t nth = 0) const;
    // The control that holds the keyboard's focus in the last frame, if any.
    const ProbeItem* focused() const;
    bool shows(std::string_view caption) const { return probe_.find(caption) != nullptr; }

    // Input, queued as window events; run frames to deliver it.
    void move_to(float x, float y);  // physical pixels
    void press(bool down);
    void key(platform::Key key, std::string text = {});
    void type(std::string_view text);
    void set_modifiers(bool control, bool shift = false);
    void window_focus(bool focused);
    // Moves onto the control, presses and releases, and settles.
    UiActions click(const ProbeItem& item);
    UiActions click(std::string_view caption, std::size_t nth = 0) { return click(control(caption, nth)); }

    platform::fake::FakeWindow& window() { return *window_; }
    ui::GuiInput& input() { return input_; }

private:
    UiFrameInput frame_input();
    UiEditing editing();

    ui::GuiContext context_{std::nullopt};
    std::shared_ptr<platform::fake::FakeWindow> window_;
    ui::GuiInput input_;
    UiProbe probe_;
    SlotLayouts layouts_{};
};

// First action of a kind in a list, or none.
const UiAction* find_action(const UiActions& actions, UiActionKind kind);

}  // namespace brindova::testing
