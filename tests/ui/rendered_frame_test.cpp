// The interface drawn by the CPU renderer: whole frames checked at known
// places and against the reference rasteriser, and saved as PNG in the test's
// own temporary folder (kept when a case fails, for a person to look at) and
// read back pixel for pixel.

#include <gtest/gtest.h>
#include <imgui.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "render/imgui_harness.h"
#include "render/png_file.h"
#include "render/software_renderer.h"
#include "ui/layout_geometry.h"
#include "ui/slot_palette.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

constexpr std::uint32_t WIDTH = 1366;
constexpr std::uint32_t HEIGHT = 820;

// #RRGGBB as the buffer holds it: bytes blue, green, red, alpha.
constexpr std::uint32_t opaque(std::uint32_t rgb) { return 0xFF000000u | rgb; }

// The PNG's pixels in the renderer's layout, or nothing when it cannot be
// read. libpng's BGRA output is that layout on a little-endian machine.
std::optional<std::vector<std::uint32_t>> read_png(const std::filesystem::path& path, std::uint32_t width,
                                                   std::uint32_t height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    image.format = PNG_FORMAT_BGRA;
    if (image.width != width || image.height != height) {
        png_image_free(&image);
        return std::nullopt;
    }
    std::vector<std::uint32_t> pixels(std::size_t{width} * height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
    return pixels;
}

class RenderedFrame : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device random;
        folder_ = std::filesystem::temp_directory_path() /
                  ("brindova-rendered-frame-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(folder_);
    }

    void TearDown() override {
        if (HasFailure()) {
            std::cout << "frames kept in " << folder_ << '\n';
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::vector<std::uint32_t> render(UiHarness& ui, const std::string& png_name) {
        // The renderer names the atlas texture on upload; draw commands made
        // before that would sample no texture.
        (void)ui.frame();
        SoftwareRenderer renderer;
        renderer.update_font_texture(*ImGui::GetIO().Fonts);
        ui::GuiPassOutput pass = ui.frame();
        EXPECT_NE(pass.draw_data, nullptr);
        std::vector<std::uint32_t> pixels(std::size_t{WIDTH} * HEIGHT);
        const auto damaged = renderer.render(*pass.draw_data, pixels, WIDTH, HEIGHT);
        EXPECT_FALSE(damaged.empty());
        const auto path = folder_ / png_name;
        EXPECT_TRUE(render::write_png(path, pixels, WIDTH, HEIGHT).ok()) << path;
        const auto stored = read_png(path, WIDTH, HEIGHT);
        EXPECT_TRUE(stored.has_value()) << "no " << WIDTH << "x" << HEIGHT << " PNG in " << path;
        if (stored) {
            EXPECT_TRUE(*stored == pixels) << path << " does not hold the rendered pixels";
        }
        const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        const test::ReferenceTexture font{atlas.TexID, atlas.TexPixelsRGBA32, atlas.TexWidth, atlas.TexHeight};
        const test::PixelDifference diff =
            test::compare_pixels(pixels, test::reference_render(*pass.draw_data, font, WIDTH, HEIGHT), WIDTH);
        EXPECT_LE(diff.max_channel, 1) << diff.pixels << " pixels differ from the reference, worst at " << diff.first;
        return pixels;
    }

    static std::uint32_t at(const std::vector<std::uint32_t>& pixels, float x, float y) {
        return pixels[static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)];
    }

    std::filesystem::path folder_;
};

TEST_F(RenderedFrame, GridShowsSlotFramesBarsAndThePromptFill) {
    UiHarness ui(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    ui.pending = PendingCredential{"https://velmarch.test", "ana", "segredo", 2};
    const std::vector<std::uint32_t> pixels = render(ui, "grid_frame.png");

    const GridGeometry grid = grid_geometry(static_cast<float>(WIDTH), static_cast<float>(HEIGHT), true, {});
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
    EXPECT_EQ(at(pixels, WIDTH / 2.0f, 2.0f), opaque(0x10131A));
    // The prompt: its fill, and the line along its bottom in the capturing slot's colour.
    const LogicalRect& prompt = *grid.prompt_bar;
    EXPECT_EQ(at(pixels, prompt.x + prompt.width / 2, prompt.y + 2.0f), opaque(0x1A212E));
    EXPECT_EQ(at(pixels, prompt.x + prompt.width / 2, prompt.y + prompt.height - 1.0f), opaque(0x1E88E5));
}

TEST_F(RenderedFrame, MaximisedViewShowsTheBorderTheBarAndTheEditor) {
    UiHarness ui(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    ui.view = ViewMaximized{1};
    ui.color_editor_slot = 1;
    ui.pending = PendingCredential{"https://velmarch.test", "", "segredo", 1};
    ui.settle();
    const std::vector<std::uint32_t> pixels = render(ui, "maximized_frame.png");

    const MaximizedGeometry max =
        maximized_geometry(static_cast<float>(WIDTH), static_cast<float>(HEIGHT), true, true, true);
    // The 4-point border in slot 2's colour, on the left and at the bottom.
    EXPECT_EQ(at(pixels, 1.0f, HEIGHT / 2.0f), opaque(0x43A047));
    EXPECT_EQ(at(pixels, WIDTH / 2.0f, HEIGHT - 2.0f), opaque(0x43A047));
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

// The colour of a pixel as 0xRRGGBB.
std::uint32_t rgb_at(const std::vector<std::uint32_t>& pixels, float x, float y) {
    return pixels[static_cast<std::size_t>(y) * WIDTH + static_cast<std::size_t>(x)] & 0xFFFFFFu;
}

int channel(std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFFu); }

// Pixels in `rect` (grown by one on every side) that are a blend of
// `inner` over `outer` at a coverage strictly between none and full: the
// anti-aliased edge. The coverage is read from the channel in which the two
// colours differ most; every channel must agree with it.
int blended_pixels(const std::vector<std::uint32_t>& pixels, const LogicalRect& rect, std::uint32_t inner,
                   std::uint32_t outer) {
    int widest = 0;
    for (int shift : {0, 8, 16}) {
        if (std::abs(channel(inner, shift) - channel(outer, shift)) >
            std::abs(channel(inner, widest) - channel(outer, widest))) {
            widest = shift;
        }
    }
    int count = 0;
    for (float y = rect.y - 1.0f; y < rect.y + rect.height + 1.0f; y += 1.0f) {
        for (float x = rect.x - 1.0f; x < rect.x + rect.width + 1.0f; x += 1.0f) {
            const std::uint32_t c = rgb_at(pixels, x, y);
            const double coverage = static_cast<double>(channel(c, widest) - channel(outer, widest)) /
                                    static_cast<double>(channel(inner, widest) - channel(outer, widest));
            if (coverage <= 0.05 || coverage >= 0.95) continue;
            bool blend = true;
            for (int shift : {0, 8, 16}) {
                const double expected = channel(outer, shift) + coverage * (channel(inner, shift) - channel(outer, shift));
                blend = blend && std::abs(channel(c, shift) - expected) <= 2.0;
            }
            count += blend ? 1 : 0;
        }
    }
    return count;
}

TEST_F(RenderedFrame, HoverTextAndSwatchRowWithSmoothEdges) {
    UiHarness ui(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    const std::string message = "Falha ao verificar atualizações: o servidor respondeu HTTP 503";
    ui.update_status = update_status::Failed{message};
    ui.color_editor_slot = 0;
    ui.settle();
    const ProbeItem retry = ui.control("Verificar");
    ui.move_to(retry.rect.x + retry.rect.width * 0.5f, retry.rect.y + retry.rect.height * 0.5f);
    const std::vector<std::uint32_t> pixels = render(ui, "hover_and_swatches.png");

    // The hover text: its fill inside the box's padding, light text inside.
    ASSERT_TRUE(ui.probe().hover_shown().has_value());
    const LogicalRect box = ui.probe().hover_shown()->box;
    EXPECT_EQ(rgb_at(pixels, box.x + 2.0f, box.y + box.height * 0.5f), 0x12151Cu);
    int light = 0;
    for (float x = box.x; x < box.x + box.width; x += 1.0f) {
        for (float y = box.y; y < box.y + box.height; y += 1.0f) light += channel(rgb_at(pixels, x, y), 8) > 0xC0 ? 1 : 0;
    }
    EXPECT_GT(light, 40);
    // Wholly in the interface above the upper slots.
    EXPECT_LE(box.y + box.height, ui.layouts()[1].rect.y);

    // The eight palette swatches: rounded corners blend into the editor's fill.
    const std::uint32_t editor_fill = 0x1C202A;
    for (const PaletteEntry& entry : SLOT_PALETTE) {
        SCOPED_TRACE(entry.name);
        const ProbeItem& swatch = ui.control_with_hover(entry.name);
        const std::uint32_t fill = (std::uint32_t{entry.color.r} << 16U) | (std::uint32_t{entry.color.g} << 8U) | entry.color.b;
        EXPECT_EQ(rgb_at(pixels, swatch.rect.x + 8.0f, swatch.rect.y + 8.0f), fill);
        EXPECT_GE(blended_pixels(pixels, swatch.rect, fill, editor_fill), 8);
    }
    // The header swatch's white outline is smooth too: along its rounded
    // corners it blends into the slot colour inside it.
    const ProbeItem& header_swatch = ui.control_with_hover("Personalizar cor e nome desta janela", 1);
    EXPECT_GE(blended_pixels(pixels, header_swatch.rect, 0xFFFFFF, 0x43A047), 8);
}

TEST_F(RenderedFrame, LongQuestionStopsWhereThePromptButtonsBegin) {
    UiHarness ui(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    ui.config.slots[0].label = std::string(300, 'W');
    ui.pending = PendingCredential{"https://velmarch.test", "ana", "segredo", 0};
    ui.settle();
    const std::vector<std::uint32_t> pixels = render(ui, "long_question.png");
    const ProbeItem& save = ui.control("Salvar senha");
    // Between the cut question and the first button: only the bar's fill.
    for (float y = save.rect.y; y < save.rect.y + save.rect.height; y += 1.0f) {
        for (float x = save.rect.x - 3.0f; x < save.rect.x; x += 1.0f) {
            EXPECT_EQ(rgb_at(pixels, x, y), 0x1A212Eu) << x << ", " << y;
        }
    }
}

TEST_F(RenderedFrame, KeyboardFocusShowsItsRingAndTheHoverText) {
    UiHarness ui(static_cast<float>(WIDTH), static_cast<float>(HEIGHT));
    ui.view = ViewMaximized{0};
    ui.settle();
    // Shift+Tab from nothing focused lands on the first control; two more go
    // round to the bar's right end and back to "Eco".
    for (int i = 0; i < 3; ++i) {
        ui.set_modifiers(false, true);
        ui.key(platform::Key::Tab);
        ui.set_modifiers(false, false);
        ui.settle();
    }
    ASSERT_NE(ui.focused(), nullptr);
    const ProbeItem focused = *ui.focused();
    EXPECT_EQ(focused.caption, "Eco");
    const std::vector<std::uint32_t> pixels = render(ui, "keyboard_focus.png");
    ASSERT_TRUE(ui.probe().hover_shown().has_value());
    EXPECT_EQ(ui.probe().hover_shown()->text, focused.hover_text);
    // ImGui's focus ring around the button, in its highlight colour #4296FA.
    int ring = 0;
    for (float x = focused.rect.x - 4.0f; x < focused.rect.x; x += 1.0f) {
        ring += rgb_at(pixels, x, focused.rect.y + focused.rect.height * 0.5f) == 0x4296FAu ? 1 : 0;
    }
    EXPECT_GE(ring, 1);
}

}  // namespace
}  // namespace brindova
