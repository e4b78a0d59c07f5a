/*
 * Runs the program's interface with no real window. A fake window sized to the screen feeds a
 * GuiInput, and each pass builds the frame input from the scene's own state before running the
 * real frame root through the GUI pass. Callers run pass or settle, may move the mouse between
 * passes, and read control rectangles from the probe that the last pass filled.
 */
#include "ui_scene.h"

#include <imgui.h>

#include "platform/system_font.h"

namespace brindova::bench {

UiScene::UiScene(std::uint32_t width, std::uint32_t height, float scale, SceneView view)
    : width_(width), height_(height), scale_(scale), context_(platform::interface_font_path()) {
    window_ = std::make_shared<platform::fake::FakeWindow>(1, platform::WindowAttributes{});
    window_->set_inner_size({width, height});
    window_->set_scale_factor(static_cast<double>(scale));
    input_ = std::make_unique<ui::GuiInput>(window_);
    // Slot page states start from the URLs in the default config.
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) slots_[i].url = config_.slots[i].url;
    if (view == SceneView::MaximizedWithEditorAndPrompt) {
        // Slot 1 gets the editor open, with its label and URL in the edit fields, and a pending
        // credential, so both the editor and the prompt are drawn.
        view_ = ViewMaximized{1};
        color_editor_slot_ = 1;
        edit_text_ = config_.slots[1].label;
        url_input_slot_ = 1;
        url_input_ = config_.slots[1].url;
        pending_ = PendingCredential{"https://velmarch.com", "jogadora.exemplo", "segredo", 1};
    }
}

ui::GuiPassOutput UiScene::pass() {
    UiFrameInput input{view_, pending_, config_, update_status_, slots_};
    // The size in points: 3840 pixels at scale 2 gives 1920.
    input.width = static_cast<float>(width_) / scale_;
    input.height = static_cast<float>(height_) / scale_;
    probe_.clear();
    input.probe = &probe_;
    UiEditing editing{color_editor_slot_, rename_slot_,          url_input_slot_, edit_text_,
                      url_input_,         rename_focus_pending_, editor_rgb_};
    return ui::run_gui_pass(context_, *input_, ui::GuiPassFrame{input.width, input.height, scale_},
                            [&] { return ui_frame(input, editing); });
}

ui::GuiPassOutput UiScene::settle() {
    ui::GuiPassOutput output = pass();
    // At most nine passes run: the first, and up to eight more while the last one asks for an
    // immediate repaint.
    for (int i = 0; i < 8 && output.repaint_now; ++i) output = pass();
    return output;
}

void UiScene::move_mouse_to(float logical_x, float logical_y) {
    // Points are turned into pixels by the scale, so (100, 50) at scale 2 becomes (200, 100).
    input_->on_event(platform::CursorMoved{static_cast<double>(logical_x * scale_),
                                           static_cast<double>(logical_y * scale_)});
}

std::optional<LogicalRect> UiScene::control(std::string_view caption) const {
    const ProbeItem* item = probe_.find(caption);
    if (item == nullptr) return std::nullopt;
    return item->rect;
}

ImFontAtlas& UiScene::atlas() {
    // ImGui::GetIO reads the current context, so this context is made current first.
    context_.make_current();
    return *ImGui::GetIO().Fonts;
}

}  // namespace brindova::bench
