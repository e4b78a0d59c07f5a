#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "shell_types/app_state.h"
#include "config/app_config.h"
#include "ui/ui_action.h"
#include "ui/ui_probe.h"

namespace brindova {

// What the interface shows of a slot's page.
struct SlotPageState {
    std::string url;
    bool loading = false;
    // Why the open slot has no working browser, drawn where its page would
    // be; none while it has one.
    std::optional<std::string> failure;
};
using SlotPageStates = std::array<SlotPageState, SLOT_COUNT>;

// The interface's editing state: references to the members of the App that
// only the interface (and, where said, the shell) changes.
struct UiEditing {
    std::optional<std::size_t>& color_editor_slot;
    std::optional<std::size_t>& rename_slot;
    std::optional<std::size_t>& url_input_slot;
    std::string& edit_text;
    std::string& url_input;
    bool& rename_focus_pending;
    std::array<std::uint8_t, 3>& editor_rgb;
};

// What the frame root reads.
struct UiFrameInput {
    const ViewMode& view;
    const std::optional<PendingCredential>& pending_credential;
    const AppConfig& config;
    const UpdateStatus& update_status;
    const SlotPageStates& slots;
    std::array<bool, SLOT_COUNT> has_saved_logins{};
    float width = 0.0f;   // logical points
    float height = 0.0f;
    // Test hook: records every control drawn in this frame. Null in the
    // program.
    UiProbe* probe = nullptr;
};

struct UiFrameResult {
    UiActions actions;
    SlotLayouts layouts;
    // A control changed the editing state and wants the next frame at once.
    bool repaint_requested = false;
};

// The frame root. Runs inside one pass of the current ImGui context (between
// NewFrame and Render).
UiFrameResult ui_frame(const UiFrameInput& input, UiEditing& editing);

}  // namespace brindova
