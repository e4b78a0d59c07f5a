#pragma once

// The program's own interface, run headless through the real GUI pass: the
// grid view, or the maximised view with the slot editor and the
// save-password prompt open.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <imgui.h>

#include "platform/fake/fake_window.h"
#include "ui/gui_pass.h"

namespace brindova::bench {

enum class SceneView : std::uint8_t { Grid, MaximizedWithEditorAndPrompt };

class UiScene {
public:
    // `width` x `height` physical pixels at `scale` pixels per point.
    UiScene(std::uint32_t width, std::uint32_t height, float scale, SceneView view);

    std::uint32_t width() const { return width_; }
    std::uint32_t height() const { return height_; }

    // One GUI pass with the real frame root; its draw data lives until the next.
    ui::GuiPassOutput pass();
    // Runs passes until the interface stops asking for more.
    ui::GuiPassOutput settle();
    void move_mouse_to(float logical_x, float logical_y);
    // The rectangle (logical points) of a control drawn in the last pass.
    std::optional<LogicalRect> control(std::string_view caption) const;
    ImFontAtlas& atlas();
    const UiProbe& probe() const { return probe_; }

private:
    std::uint32_t width_;
    std::uint32_t height_;
    float scale_;
    AppConfig config_ = AppConfig::defaults();
    ViewMode view_ = ViewGrid{};
    std::optional<PendingCredential> pending_;
    UpdateStatus update_status_ = update_status::UpToDate{};
    SlotPageStates slots_{};
    std::optional<std::size_t> color_editor_slot_;
    std::optional<std::size_t> rename_slot_;
    std::optional<std::size_t> url_input_slot_;
    std::string edit_text_;
    std::string url_input_;
    bool rename_focus_pending_ = false;
    std::array<std::uint8_t, 3> editor_rgb_{0xE5, 0x39, 0x35};

    ui::GuiContext context_;
    std::shared_ptr<platform::fake::FakeWindow> window_;
    std::unique_ptr<ui::GuiInput> input_;
    UiProbe probe_;
};

}  // namespace brindova::bench
