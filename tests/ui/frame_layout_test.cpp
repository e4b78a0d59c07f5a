/*
 * Checks that drawn frames agree with the layout_geometry functions. The layouts a frame returns
 * must equal grid_layouts or maximized_layouts over the matching geometry, and sampled controls
 * must sit inside the header, editor and prompt rectangles of that geometry. Further tests pin
 * down the slot header's controls and their actions, the closed-slot view, the colour fallback,
 * the order of actions from one frame, the brand bar and the theme colours. Edges built from sums
 * of widths are compared within 0.01 points.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include "ui/layout_geometry.h"
#include "updater/app_version.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

TEST(FrameLayout, IdleGridFrameReturnsNoActionsAndTheComputedLayouts) {
    UiHarness ui;
    const ui::GuiPassOutput output = ui.frame();
    EXPECT_TRUE(output.result.actions.empty());
    // The default harness is 1366 by 820. False and nullopt mean no credential prompt and no open
    // editor.
    const SlotLayouts expected = grid_layouts(grid_geometry(1366, 820, false, std::nullopt), ui.config);
    EXPECT_EQ(output.result.layouts, expected);
    // Every returned layout differs from a default rect, so none is left unset.
    for (const SlotLayout& layout : output.result.layouts) EXPECT_NE(layout.rect, SlotLayout{}.rect);
    ASSERT_NE(output.draw_data, nullptr);
    EXPECT_GT(output.draw_data->TotalVtxCount, 0);
}

}  // namespace
}  // namespace brindova

namespace brindova {
namespace {

// Each edge gets 0.01 points of slack, so a control exactly on the border still counts as inside.
bool inside(const ProbeItem& item, const LogicalRect& rect) {
    return item.rect.x >= rect.x - 0.01f && item.rect.y >= rect.y - 0.01f &&
           item.rect.x + item.rect.width <= rect.x + rect.width + 0.01f &&
           item.rect.y + item.rect.height <= rect.y + rect.height + 0.01f;
}

// The cases vary window size, view, aspect lock, a pending credential and an open editor. The 30
// by 20 cases check that every layout keeps sides of at least 1 point.
TEST(FrameLayout, LayoutsOfEveryViewMatchTheGeometry) {
    struct Case {
        const char* name;
        float width, height;
        bool maximized, lock, question, editor;
    };
    const Case cases[] = {
        {"grid", 1366, 820, false, true, false, false},
        {"grid free", 1366, 820, false, false, false, false},
        {"grid question", 1366, 820, false, true, true, false},
        {"grid editor", 1366, 820, false, true, false, true},
        {"grid 1920", 1920, 1080, false, true, false, false},
        {"maximised", 1366, 820, true, true, false, false},
        {"maximised editor question", 1366, 820, true, true, true, true},
        {"maximised 2560", 2560, 1400, true, true, false, false},
        {"tiny", 30, 20, false, true, true, true},
        {"tiny maximised", 30, 20, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::UiHarness ui(c.width, c.height);
        ui.config.lock_aspect_ratio = c.lock;
        if (c.question) ui.pending = PendingCredential{"https://a.test", "u", "p", 0};
        if (c.editor) ui.color_editor_slot = 0;
        if (c.maximized) ui.view = ViewMaximized{0};
        const ui::GuiPassOutput output = ui.frame();
        SlotLayouts expected;
        if (c.maximized) {
            // The maximised geometry takes lock, editor and question in that order. The grid
            // geometry takes no lock and names the editor's slot as an optional index.
            const MaximizedGeometry geometry = maximized_geometry(c.width, c.height, c.lock, c.editor, c.question);
            expected = maximized_layouts(geometry, ui.config, 0);
            // Control placement is checked only on the wide windows.
            if (c.editor && c.width > 1000) {
                EXPECT_TRUE(inside(ui.control("OK"), *geometry.editor));
                EXPECT_NEAR(ui.control("OK").rect.x + ui.control("OK").rect.width, 4.0f + 1358.0f - 6.0f, 0.01);
            }
            if (c.question && c.width > 1000) {
                EXPECT_TRUE(inside(ui.control("Salvar senha"), *geometry.prompt_bar));
            }
        } else {
            const GridGeometry geometry =
                grid_geometry(c.width, c.height, c.question, c.editor ? std::optional<std::size_t>(0) : std::nullopt);
            expected = grid_layouts(geometry, ui.config);
            if (c.width > 1000) {
                for (std::size_t i = 0; i < 4; ++i) {
                    // The i-th "Max" belongs to slot i and must sit in that cell's header.
                    EXPECT_TRUE(inside(ui.control("Max", i), geometry.cells[i].header)) << i;
                }
                if (c.editor) {
                    EXPECT_TRUE(inside(ui.control("OK"), *geometry.cells[0].editor));
                    EXPECT_NEAR(ui.control("OK").rect.x + ui.control("OK").rect.width, 678.0f - 6.0f, 0.01);
                }
                if (c.question) {
                    EXPECT_TRUE(inside(ui.control("Salvar senha"), *geometry.prompt_bar));
                }
            }
        }
        EXPECT_EQ(output.result.layouts, expected);
        for (const SlotLayout& layout : output.result.layouts) {
            EXPECT_GE(layout.rect.width, 1.0f);
            EXPECT_GE(layout.rect.height, 1.0f);
        }
    }
}

TEST(SlotHeader, OpenSlotShowsItsControlsFromLeftToRight) {
    testing::UiHarness ui;
    ui.config.slots[0].muted = false;
    ui.config.slots[2].muted = true;
    ui.frame();
    const ProbeItem& swatch = ui.control_with_hover("Personalizar cor e nome desta janela", 0);
    EXPECT_EQ(swatch.rect.x, 7.0f + 6.0f);
    EXPECT_GE(swatch.rect.width, 14.0f);
    // The swatch is filled with slot 0's colour, 0xE53935. The unmuted "Som" text uses the same
    // colour, while the muted slot 2 shows "Mudo" in grey.
    EXPECT_EQ(swatch.fill_color, 0xE53935u);
    const ProbeItem& label = ui.control("Janela 1");
    EXPECT_EQ(label.text_color, 0xE6EAF0u);
    EXPECT_EQ(label.hover_text, "Clique para alterar o nome");
    EXPECT_GT(label.rect.x, swatch.rect.x);
    const ProbeItem& sound = ui.control("Som");
    const ProbeItem& maximize = ui.control("Max");
    const ProbeItem& close = ui.control("×");
    EXPECT_LT(label.rect.x, sound.rect.x);
    EXPECT_LT(sound.rect.x, maximize.rect.x);
    EXPECT_LT(maximize.rect.x, close.rect.x);
    EXPECT_NEAR(close.rect.x + close.rect.width, 678.0f - 4.0f, 0.01);
    EXPECT_EQ(sound.text_color, 0xE53935u);
    EXPECT_EQ(sound.hover_text, "Silenciar / Ativar som");
    EXPECT_GE(sound.rect.width, 38.0f);
    EXPECT_GE(maximize.rect.width, 34.0f);
    EXPECT_GE(close.rect.width, 20.0f);
    EXPECT_EQ(close.hover_text, "Fechar janela");
    EXPECT_EQ(close.font_size, 12.0f);
    EXPECT_EQ(ui.control("Max", 2).hover_text, "Maximizar (Ctrl+3)");
    EXPECT_EQ(ui.control("Mudo").text_color, 0x8C919Bu);
    // No slot is loading, so no "..." is drawn.
    EXPECT_FALSE(ui.shows("..."));
    // Vertically centred in the 24-point header.
    EXPECT_NEAR(maximize.rect.y + maximize.rect.height * 0.5f, 31.0f + 12.0f, 0.01);

    struct Case {
        const char* caption;
        std::size_t nth;
        UiActionKind kind;
    };
    // For "×" and "Max" the nth occurrence belongs to slot nth. "Som" is the first one, slot 0.
    for (const Case& c : {Case{"×", 1, UiActionKind::ToggleSlotActive}, Case{"Max", 3, UiActionKind::MaximizeSlot},
                          Case{"Som", 0, UiActionKind::ToggleSlotMuted}}) {
        const UiActions actions = ui.click(c.caption, c.nth);
        ASSERT_EQ(actions.size(), 1U) << c.caption;
        EXPECT_EQ(actions[0].kind, c.kind);
        EXPECT_EQ(actions[0].slot, c.caption == std::string("Som") ? 0U : c.nth);
    }
}

TEST(SlotHeader, ClosedSlotOffersOnlyToOpenIt) {
    testing::UiHarness ui;
    ui.config.slots[1].active = false;
    ui.slots[1].loading = true;
    ui.slots[3].loading = true;
    ui.frame();
    // A closed slot loses its "Max" and "×", so four slots show three of each.
    EXPECT_EQ(ui.probe().count("Max"), 3U);
    EXPECT_EQ(ui.probe().count("×"), 3U);
    const ProbeItem& plus = ui.control("+");
    EXPECT_EQ(plus.hover_text, "Abrir janela");
    EXPECT_NEAR(plus.rect.x + plus.rect.width, 685.0f + 3.0f + 671.0f - 4.0f, 0.01);
    EXPECT_EQ(ui.probe().count("..."), 1U);  // slot 3 only: slot 1 is closed

    const ProbeItem& open = ui.control("+ Abrir Velmarch (Janela 2)");
    EXPECT_EQ(open.rect, (LogicalRect{688.0f, 55.0f, 671.0f, 362.0f}));
    EXPECT_EQ(open.text_color, 0x43A047u);
    EXPECT_EQ(open.font_size, 14.0f);
    EXPECT_TRUE(open.hover_text.empty());
    for (const char* caption : {"+", "+ Abrir Velmarch (Janela 2)"}) {
        const UiActions actions = ui.click(caption);
        ASSERT_EQ(actions.size(), 1U);
        // The small "+" and the large button emit the same ToggleSlotActive for slot 1.
        EXPECT_EQ(actions[0], (UiAction{UiActionKind::ToggleSlotActive, 0.0f, 1, {}}));
    }
}

// A colour text that does not parse falls back to 0x78909C for the sound text, the swatch, and the
// tab fill in the maximised view.
TEST(SlotHeader, ColourTextThatIsNotAColourPaintsTheFallback) {
    testing::UiHarness ui;
    ui.config.slots[0].color_hex = "vermelho";
    ui.config.slots[0].muted = false;
    ui.config.slots[0].active = true;
    ui.frame();
    EXPECT_EQ(ui.control("Som").text_color, 0x78909Cu);
    EXPECT_EQ(ui.control_with_hover("Personalizar cor e nome desta janela").fill_color, 0x78909Cu);
    ui.view = ViewMaximized{0};
    ui.frame();
    EXPECT_EQ(ui.control("1").fill_color, 0x78909Cu);
}

TEST(SlotHeader, TwoControlsInOneFrameAppendInDrawingOrder) {
    testing::UiHarness ui;
    ui.frame();
    ui.click("Janela 1");
    ASSERT_EQ(ui.rename_slot, std::size_t{0});
    ui.type("Nome");
    ui.settle();
    // Clicking "Max" ends the rename (drawn first) and maximises.
    const UiActions actions = ui.click("Max");
    // Both actions come from the same frame, in the order the controls are drawn.
    ASSERT_EQ(actions.size(), 2U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::RenameSlot, 0.0f, 0, "Nome"}));
    EXPECT_EQ(actions[1], (UiAction{UiActionKind::MaximizeSlot, 0.0f, 0, {}}));
}

TEST(FrameLayout, BrandBarNamesTheProductAtTheLeft) {
    testing::UiHarness ui;
    ui.frame();
    // The caption is built from APP_VERSION, so the test follows the version.
    const ProbeItem& brand = ui.control("Brindova v" + std::string(APP_VERSION));
    EXPECT_EQ(brand.rect.x, 8.0f);
    EXPECT_EQ(brand.text_color, 0xE1E6F0u);
    EXPECT_EQ(brand.font_size, 12.0f);
    EXPECT_NEAR(brand.rect.y + brand.rect.height * 0.5f, 12.0f, 0.01);
}

}  // namespace
}  // namespace brindova

namespace brindova {
namespace {

// The style must equal ImGui's StyleColorsDark except WindowBg and PopupBg, which become 0x12,
// 0x15, 0x1C.
TEST(FrameLayout, DarkThemeWithItsTwoFillsReplaced) {
    testing::UiHarness ui;
    const ui::GuiPassOutput output = ui.frame();
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGuiStyle dark;
    ImGui::StyleColorsDark(&dark);
    for (int i = 0; i < ImGuiCol_COUNT; ++i) {
        const ImVec4 expected = (i == ImGuiCol_WindowBg || i == ImGuiCol_PopupBg)
                                    ? ImVec4(0x12 / 255.0f, 0x15 / 255.0f, 0x1C / 255.0f, 1.0f)
                                    : dark.Colors[i];
        EXPECT_FLOAT_EQ(style.Colors[i].x, expected.x) << i;
        EXPECT_FLOAT_EQ(style.Colors[i].y, expected.y) << i;
        EXPECT_FLOAT_EQ(style.Colors[i].z, expected.z) << i;
        EXPECT_FLOAT_EQ(style.Colors[i].w, expected.w) << i;
    }
    // The central panel is painted first, over the whole window, in #0C0E13.
    ASSERT_GE(output.draw_data->CmdListsCount, 1);
    const ImDrawList& panel = *output.draw_data->CmdLists[0];
    ASSERT_GE(panel.VtxBuffer.Size, 4);
    EXPECT_EQ(panel.VtxBuffer[0].col, IM_COL32(0x0C, 0x0E, 0x13, 0xFF));
    // ImGui writes a filled rectangle's vertices as top-left, top-right, bottom-right and
    // bottom-left, so vertex 2 is the window's bottom-right corner.
    EXPECT_EQ(panel.VtxBuffer[2].pos.x, 1366.0f);
    EXPECT_EQ(panel.VtxBuffer[2].pos.y, 820.0f);

    // Resting on "Max" shows its hover text in a tooltip filled #12151C.
    const ProbeItem max = ui.control("Max");
    ui.move_to(max.rect.x + 4.0f, max.rect.y + 4.0f);
    ui.settle();
    const ui::GuiPassOutput hovered = ui.frame();
    // The tooltip is drawn as a second draw list after the panel.
    ASSERT_EQ(hovered.draw_data->CmdListsCount, 2);
    const ImDrawList& tooltip = *hovered.draw_data->CmdLists[1];
    ASSERT_GE(tooltip.VtxBuffer.Size, 4);
    EXPECT_EQ(tooltip.VtxBuffer[0].col, IM_COL32(0x12, 0x15, 0x1C, 0xFF));
}

}  // namespace
}  // namespace brindova
