// The interface drawn by the CPU renderer: whole frames saved as PNG (beside
// the test binary, for a person to look at) and checked at known places.

#include <gtest/gtest.h>

#include <imgui.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "render/png_file.h"
#include "render/software_renderer.h"
#include "ui/layout_geometry.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

constexpr std::uint32_t kWidth = 1366;
constexpr std::uint32_t kHeight = 820;

// #RRGGBB as the buffer holds it: bytes blue, green, red, alpha.
constexpr std::uint32_t opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

class RenderedFrame : public ::testing::Test {
protected:
    std::vector<std::uint32_t> render(UiHarness& ui, const std::string& png_name) {
        // The renderer names the atlas texture on upload; draw commands made
        // before that would sample no texture.
        (void)ui.frame();
        SoftwareRenderer renderer;
        renderer.update_font_texture(*ImGui::GetIO().Fonts);
        ui::GuiPassOutput pass = ui.frame();
        EXPECT_NE(pass.draw_data, nullptr);
        std::vector<std::uint32_t> pixels(std::size_t{kWidth} * kHeight);
        const auto damaged = renderer.render(*pass.draw_data, pixels, kWidth, kHeight);
        EXPECT_FALSE(damaged.empty());
        const auto path = std::filesystem::current_path() / png_name;
        EXPECT_TRUE(render::write_png(path, pixels, kWidth, kHeight).ok()) << path;
        EXPECT_GT(std::filesystem::file_size(path), 1000u) << path;
        return pixels;
    }

    static std::uint32_t at(const std::vector<std::uint32_t>& pixels, float x, float y) {
        return pixels[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
    }
};

TEST_F(RenderedFrame, GridShowsSlotFramesBarsAndThePromptFill) {
    UiHarness ui(static_cast<float>(kWidth), static_cast<float>(kHeight));
    ui.pending = PendingCredential{"https://velmarch.test", "ana", "segredo", 2};
    const std::vector<std::uint32_t> pixels = render(ui, "grid_frame.png");

    const GridGeometry grid = grid_geometry(static_cast<float>(kWidth), static_cast<float>(kHeight), true, {});
    ASSERT_TRUE(grid.prompt_bar.has_value());
    const std::uint32_t frame_colours[] = {0xE53935, 0x43A047, 0x1E88E5, 0xFFB300};
    for (std::size_t slot = 0; slot < 4; ++slot) {
        const LogicalRect& cell = grid.cells[slot].cell;
        // Middle of the left and right edges of the 3-point outline.
        EXPECT_EQ(at(pixels, cell.x + 1.0f, cell.y + cell.height / 2), opaque(frame_colours[slot])) << slot;
        EXPECT_EQ(at(pixels, cell.x + cell.width - 2.0f, cell.y + cell.height / 2),
                  opaque(frame_colours[slot]))
            << slot;
    }
    // Between the cells: the panel's fill.
    const LogicalRect& left = grid.cells[0].cell;
    EXPECT_EQ(at(pixels, left.x + left.width + 1.0f, left.y + left.height / 2), opaque(0x0C0E13));
    // The brand bar, away from its texts.
    EXPECT_EQ(at(pixels, kWidth / 2.0f, 2.0f), opaque(0x10131A));
    // The prompt: its fill, and the line along its bottom in the capturing slot's colour.
    const LogicalRect& prompt = *grid.prompt_bar;
    EXPECT_EQ(at(pixels, prompt.x + prompt.width / 2, prompt.y + 2.0f), opaque(0x1A212E));
    EXPECT_EQ(at(pixels, prompt.x + prompt.width / 2, prompt.y + prompt.height - 1.0f), opaque(0x1E88E5));
}

TEST_F(RenderedFrame, MaximisedViewShowsTheBorderTheBarAndTheEditor) {
    UiHarness ui(static_cast<float>(kWidth), static_cast<float>(kHeight));
    ui.view = ViewMaximized{1};
    ui.color_editor_slot = 1;
    ui.pending = PendingCredential{"https://velmarch.test", "", "segredo", 1};
    ui.settle();
    const std::vector<std::uint32_t> pixels = render(ui, "maximized_frame.png");

    const MaximizedGeometry max =
        maximized_geometry(static_cast<float>(kWidth), static_cast<float>(kHeight), true, true, true);
    // The 4-point border in slot 2's colour, on the left and at the bottom.
    EXPECT_EQ(at(pixels, 1.0f, kHeight / 2.0f), opaque(0x43A047));
    EXPECT_EQ(at(pixels, kWidth / 2.0f, kHeight - 2.0f), opaque(0x43A047));
    // The bar's fill above its controls.
    EXPECT_EQ(at(pixels, max.bar.x + max.bar.width / 2, max.bar.y + 1.0f), opaque(0x161922));
    ASSERT_TRUE(max.prompt_bar.has_value());
    EXPECT_EQ(at(pixels, max.prompt_bar->x + max.prompt_bar->width / 2, max.prompt_bar->y + 2.0f),
              opaque(0x1A212E));
    // The editor's "OK" button is drawn where the probe saw it.
    const ProbeItem& ok = ui.control("OK");
    EXPECT_NE(at(pixels, ok.rect.x + 2.0f, ok.rect.y + ok.rect.height / 2),
              at(pixels, ok.rect.x - 3.0f, ok.rect.y + ok.rect.height / 2));
}

}  // namespace
}  // namespace brindova
