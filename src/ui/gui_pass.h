#pragma once

// One pass of the GUI: take the queued input, run the frame root between
// ImGui::NewFrame and ImGui::Render, hand the cursor back to the window and
// return what the shell needs afterwards.

#include <cstdint>
#include <functional>

#include "ui/frame.h"
#include "ui/gui_context.h"
#include "ui/gui_input.h"

struct ImDrawData;

namespace brindova::ui {

struct GuiPassFrame {
    float width = 0.0f;   // logical points
    float height = 0.0f;
    float pixels_per_point = 1.0f;
};

struct GuiPassOutput {
    UiFrameResult result;
    // The next frame is wanted at once: the frame root asked for it, input
    // is still queued, a press or drag is running, or the last input needs
    // one more frame to settle. A blinking text cursor alone never asks.
    bool repaint_now = false;
    // Valid until the next pass. Coordinates are logical points; scale by
    // `framebuffer_scale` (= pixels_per_point) for pixels.
    ImDrawData* draw_data = nullptr;
    // The atlas may have been rebuilt (scale change); re-upload when the
    // version differs from the one last uploaded.
    FontTexture font_texture;
};

using FrameRoot = std::function<UiFrameResult()>;

GuiPassOutput run_gui_pass(GuiContext& context, GuiInput& input, const GuiPassFrame& frame,
                           const FrameRoot& root);

}  // namespace brindova::ui
