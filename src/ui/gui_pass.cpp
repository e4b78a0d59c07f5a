#include "ui/gui_pass.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace brindova::ui {
namespace {

const char* clipboard_text(void* user_data) {
    auto* input = static_cast<GuiInput*>(user_data);
    input->clipboard_buffer() = input->window().clipboard_text().value_or(std::string());
    return input->clipboard_buffer().c_str();
}

void set_clipboard_text(void* user_data, const char* text) {
    static_cast<GuiInput*>(user_data)->window().set_clipboard_text(text != nullptr ? text : "");
}

}  // namespace

GuiPassOutput run_gui_pass(GuiContext& context, GuiInput& input, const GuiPassFrame& frame,
                           const FrameRoot& root) {
    context.make_current();
    context.prepare_fonts(frame.pixels_per_point);
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(std::max(frame.width, 0.0f), std::max(frame.height, 0.0f));
    const float scale = frame.pixels_per_point > 0.0f ? frame.pixels_per_point : 1.0f;
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    io.ClipboardUserData = &input;
    io.GetClipboardTextFn = clipboard_text;
    io.SetClipboardTextFn = set_clipboard_text;

    const GuiInput::Applied applied = input.apply_to(io);
    ImGui::NewFrame();
    // Losing the window's focus takes it from the GUI's fields as well, so a
    // field that was being edited sees itself lose the focus.
    if (applied.focus_lost) ImGui::ClearActiveID();

    GuiPassOutput output;
    output.result = root();
    const int cursor = ImGui::GetMouseCursor();
    ImGui::Render();
    // What a text field asked for during this pass; ImGui itself publishes it
    // in io only with the next frame.
    const bool text_input = ImGui::GetCurrentContext()->WantTextInputNextFrame == 1;
    input.finish_pass(text_input, cursor);

    output.draw_data = ImGui::GetDrawData();
    output.font_texture = context.font_texture();
    // Nothing here animates: while a button is held or a value dragged, every
    // change comes with a new input event, which asks for its own frame.
    output.repaint_now = output.result.repaint_requested || applied.events_left || applied.settle;
    return output;
}

}  // namespace brindova::ui
