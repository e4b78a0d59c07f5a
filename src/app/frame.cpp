// One frame of the main window: the GUI pass rendered in software and
// presented, the slot browsers brought up to date, the frame's actions
// applied, and the decision whether the next frame follows at once.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <utility>
#include <variant>

#include <imgui.h>

#include "app/app.h"
#include "ui/gui_pass.h"

namespace brindova {
namespace {

// A surface side must fit a signed 32-bit pixel coordinate.
constexpr std::uint32_t MAX_SURFACE_SIDE = std::numeric_limits<std::int32_t>::max();

std::array<bool, SLOT_COUNT> slots_with_saved_logins(const AppConfig& config,
                                                     const std::vector<SavedCredential>& credentials) {
    std::array<bool, SLOT_COUNT> flags{};
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        flags[slot] = std::any_of(credentials.begin(), credentials.end(), [&](const SavedCredential& entry) {
            return entry.slot_id == config.slots[slot].id;
        });
    }
    return flags;
}

}  // namespace

void App::redraw() {
    (void)drain_webview_events();
    if (!window || !surface || !gui_input || fatal_error_) return;
    const platform::PhysicalSize physical = window->inner_size();
    if (physical.width == 0 || physical.height == 0) return;

    const auto scale = static_cast<float>(window->scale_factor());
    const auto logical_width = static_cast<float>(static_cast<double>(physical.width) / scale);
    const auto logical_height = static_cast<float>(static_cast<double>(physical.height) / scale);

    if (surface->size() != physical) {
        if (physical.width > MAX_SURFACE_SIDE || physical.height > MAX_SURFACE_SIDE) {
            fatal_error_ = "Falha ao redimensionar o buffer de pixels: tamanho grande demais";
            return;
        }
        if (auto resized = surface->resize(physical); !resized) {
            fatal_error_ = "Falha ao redimensionar o buffer de pixels: " + resized.error().message;
            return;
        }
    }

    SlotPageStates pages;
    for (std::size_t i = 0; i < SLOT_COUNT; ++i) {
        pages[i] = {webviews.slots[i].url, webviews.slots[i].loading, webviews.slots[i].recovery.failure};
        failures_drawn_[i] = pages[i].failure;
    }
    UiFrameInput input{view,           pending_credential, config, update_status, pages,
                       slots_with_saved_logins(config, credentials), logical_width, logical_height};
    UiEditing editing{color_editor_slot, rename_slot, url_input_slot,  edit_text,
                      url_input,         rename_focus_pending, editor_rgb};
    // The atlas is baked for the window's scale and handed to the renderer
    // before the pass, so the pass's draw commands already name the uploaded
    // texture; uploaded afterwards, the first frame would draw every glyph
    // as a solid box.
    gui_context.make_current();
    gui_context.prepare_fonts(scale);
    if (const std::uint64_t version = gui_context.font_texture().version;
        !uploaded_font_version_ || *uploaded_font_version_ != version) {
        renderer.update_font_texture(*ImGui::GetIO().Fonts);
        uploaded_font_version_ = version;
    }
    const ui::GuiPassFrame frame{logical_width, logical_height, scale};
    ui::GuiPassOutput pass = ui::run_gui_pass(gui_context, *gui_input, frame, [&] {
        return services_.frame_root(input, editing);
    });
    if (pass.draw_data != nullptr) {
        // The renderer keeps tiles that did not change, which only a buffer
        // that still holds the last frame may do.
        if (painted_surface_generation_ != surface->generation()) renderer.invalidate();
        const std::vector<platform::PixelRect> damaged =
            renderer.render(*pass.draw_data, surface->pixels(), physical.width, physical.height);
        painted_surface_generation_ = surface->generation();
        // Nothing changed: presenting nothing would mean the whole buffer.
        if (!damaged.empty()) (void)surface->present(damaged);
    }

    // The view here is still the one the pass drew: the actions come later.
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        apply_slot_layout(slot, pass.result.layouts[slot]);
    }

    const std::optional<std::size_t> focus = std::exchange(focus_request, std::nullopt);
    if (focus) {
        const auto* maximized = std::get_if<ViewMaximized>(&view);
        if (maximized != nullptr && maximized->slot == *focus) webviews.focus_slot(*focus);
    }

    const bool had_actions = !pass.result.actions.empty();
    if (apply_ui_actions(std::move(pass.result.actions))) config.save();

    if (had_actions || pass.repaint_now || any_shown_slot_needs_placing()) window->request_redraw();
}

}  // namespace brindova
