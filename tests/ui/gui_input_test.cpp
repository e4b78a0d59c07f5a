/*
 * Checks how platform events reach the GUI and how its fonts are prepared. The input tests cover
 * which events ask for a repaint, a press and release queued together still clicking over two
 * passes, repainting stopping while a field holds the focus, clipboard and undo through the
 * window, dropping typed control characters, the cursor shape, and clicks after a scale change.
 * The font tests check that the system font holds the needed accented letters at every size, that
 * the atlas is rebuilt only for a new scale, and the fallback to the built-in font when the file
 * cannot be loaded.
 */
#include <gtest/gtest.h>
#include <imgui.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/system_font.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using platform::Key;
using testing::UiHarness;

void start_rename(UiHarness& ui) {
    ui.frame();
    ui.click("Janela 1");
    // An ASSERT here returns only from this helper, not from the calling test.
    ASSERT_TRUE(ui.input().wants_keyboard_input());
}

TEST(GuiInput, OnlyInputEventsAskForARepaint) {
    UiHarness ui;
    // Redraw and close requests return false. Pointer, wheel and focus events return true.
    EXPECT_FALSE(ui.input().on_event(platform::RedrawRequested{}));
    EXPECT_FALSE(ui.input().on_event(platform::CloseRequested{}));
    EXPECT_TRUE(ui.input().on_event(platform::CursorMoved{3.0, 4.0}));
    EXPECT_TRUE(ui.input().on_event(platform::MouseWheel{0.0f, 1.0f, true}));
    EXPECT_TRUE(ui.input().on_event(platform::Focused{true}));
}

TEST(GuiInput, PressAndReleaseQueuedTogetherStillClick) {
    UiHarness ui;
    ui.frame();
    const ProbeItem max = ui.control("Max");
    ui.move_to(max.rect.x + 2.0f, max.rect.y + 2.0f);
    ui.press(true);
    ui.press(false);
    const ui::GuiPassOutput first = ui.frame();
    EXPECT_TRUE(first.result.actions.empty());
    EXPECT_TRUE(first.repaint_now);  // the release waits for the next pass
    const ui::GuiPassOutput second = ui.frame();
    ASSERT_EQ(second.result.actions.size(), 1U);
    EXPECT_EQ(second.result.actions[0].kind, UiActionKind::MaximizeSlot);
    EXPECT_TRUE(second.repaint_now);   // one more frame to settle
    // The third pass has nothing left to settle.
    EXPECT_FALSE(ui.frame().repaint_now);
}

TEST(GuiInput, AFocusedTextFieldDoesNotKeepTheProgramDrawing) {
    UiHarness ui;
    start_rename(ui);
    // Repeated frames with a focused field report no repaint.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(ui.frame().repaint_now);
    ui.move_to(500.0f, 500.0f);
    EXPECT_FALSE(ui.frame().repaint_now);  // a move needs no settling frame
}

TEST(GuiInput, ClipboardShortcutsGoThroughTheWindow) {
    UiHarness ui;
    start_rename(ui);  // the whole label is selected
    ui.set_modifiers(true);
    // The key carries the text "c", so the unchanged edit_text shows that the shortcut typed
    // nothing.
    ui.key(Key::C, "c");
    ui.set_modifiers(false);
    ui.settle();
    EXPECT_EQ(ui.window().clipboard_text(), "Janela 1");
    EXPECT_EQ(ui.edit_text, "Janela 1");  // Ctrl+C typed nothing

    ui.window().set_clipboard("Colada");
    ui.set_modifiers(true);
    ui.key(Key::V, "v");
    ui.set_modifiers(false);
    ui.settle();
    EXPECT_EQ(ui.edit_text, "Colada");

    // The paste replaced the selection: undo takes back the insertion, then
    // the deletion.
    ui.set_modifiers(true);
    ui.key(Key::Z, "z");
    ui.settle();
    EXPECT_EQ(ui.edit_text, "");
    ui.key(Key::Z, "z");
    ui.set_modifiers(false);
    ui.settle();
    EXPECT_EQ(ui.edit_text, "Janela 1");

    ui.set_modifiers(true);
    // Select all and then cut empties the field and puts the label back on the clipboard in place
    // of "Colada".
    ui.key(Key::A, "a");
    ui.key(Key::X, "x");
    ui.set_modifiers(false);
    ui.settle();
    EXPECT_EQ(ui.edit_text, "");
    EXPECT_EQ(ui.window().clipboard_text(), "Janela 1");
}

TEST(GuiInput, TypedTextKeepsItsCharactersAndDropsControlCodes) {
    UiHarness ui;
    start_rename(ui);
    ui.key(Key::Unidentified, "ã");
    // The DEL byte and the tab are dropped. The two-character "ç×" is kept whole.
    ui.key(Key::Unidentified, "\x7f");
    ui.key(Key::Unidentified, "ç×");
    ui.key(Key::Unidentified, "\t");
    ui.settle();
    EXPECT_EQ(ui.edit_text, "ãç×");
}

TEST(GuiInput, CursorShapeFollowsWhatIsUnderThePointer) {
    UiHarness ui;
    ui.frame();
    const ProbeItem label = ui.control("Janela 1");
    ui.move_to(label.rect.x + 3.0f, label.rect.y + 3.0f);
    ui.settle();
    EXPECT_EQ(ui.window().cursor(), platform::CursorShape::TextInput);
    ui.move_to(600.0f, 300.0f);
    ui.settle();
    EXPECT_EQ(ui.window().cursor(), platform::CursorShape::Arrow);
}

TEST(GuiInput, PointerPositionsAreTurnedIntoLogicalPoints) {
    UiHarness ui;
    ui.pixels_per_point = 2.0f;
    // The scale change itself counts as an event that asks for a repaint.
    EXPECT_TRUE(ui.input().on_event(platform::ScaleFactorChanged{2.0}));
    ui.frame();
    const ui::FontTexture before = ui.frame().font_texture;
    // After the scale change the click still lands on slot 1's "Max".
    const UiActions actions = ui.click("Max", 1);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::MaximizeSlot, 0.0f, 1, {}}));
    // Across the frames after the click the atlas version stays the same, so it is not rebuilt on
    // every frame.
    EXPECT_EQ(ui.frame().font_texture.version, before.version);
}

TEST(GuiFonts, SystemFontHoldsThePortugueseLettersAtEverySize) {
    const auto path = platform::interface_font_path();
    // With no system font installed there is nothing to check.
    if (!path) GTEST_SKIP() << "no DejaVu Sans or Noto Sans installed";
    ui::GuiContext context(path);
    EXPECT_TRUE(context.uses_system_font());
    context.make_current();
    for (ui::FontSize size : {ui::FontSize::Small10, ui::FontSize::Small11, ui::FontSize::Body12,
                              ui::FontSize::Large14, ui::FontSize::Default}) {
        const ImFont* font = context.font(size);
        ASSERT_NE(font, nullptr);
        // The code points are ã, ç, õ, é, í and ×.
        for (const unsigned c : {0x00E3U, 0x00E7U, 0x00F5U, 0x00E9U, 0x00EDU, 0x00D7U}) {
            EXPECT_NE(font->FindGlyphNoFallback(static_cast<ImWchar>(c)), nullptr) << std::hex << c;
        }
        // Each size must render at its own point size.
        EXPECT_FLOAT_EQ(font->FontSize * font->Scale, ui::font_points_of(size));
    }
}

TEST(GuiFonts, AtlasIsRebuiltForANewScaleOnly) {
    ui::GuiContext context(platform::interface_font_path());
    const ui::FontTexture at_one = context.font_texture();
    // At the current scale 1, prepare_fonts returns false. A new scale returns true and rebuilds
    // the atlas.
    EXPECT_FALSE(context.prepare_fonts(1.0f));
    EXPECT_TRUE(context.prepare_fonts(2.0f));
    const ui::FontTexture at_two = context.font_texture();
    EXPECT_GT(at_two.version, at_one.version);
    EXPECT_GT(at_two.width * at_two.height, at_one.width * at_one.height);
    ASSERT_NE(at_two.alpha8, nullptr);
    ASSERT_NE(at_two.rgba32, nullptr);
    context.make_current();
    const ImFont* body = context.font(ui::FontSize::Body12);
    // At scale 2 the glyphs are rasterised at 24, and a Scale of 0.5 brings them back to 12
    // points.
    EXPECT_FLOAT_EQ(body->FontSize, 24.0f);
    EXPECT_FLOAT_EQ(body->FontSize * body->Scale, 12.0f);
}

TEST(GuiFonts, UnreadableFontFileFallsBackToTheBuiltInFont) {
    // Two random draws make the file name unlikely to collide with another run's file.
    const std::filesystem::path bogus =
        std::filesystem::temp_directory_path() /
        ("brindova-not-a-font-" + std::to_string(std::random_device{}()) + std::to_string(std::random_device{}()));
    {
        // The block closes the stream before the context reads the file.
        std::ofstream file(bogus);
        file << "not a font";
    }
    ui::GuiContext context(bogus);
    // The file is removed right after construction, so the context must have read it by then.
    std::filesystem::remove(bogus);
    EXPECT_FALSE(context.uses_system_font());
    // The fallback font still yields an atlas.
    EXPECT_NE(context.font_texture().alpha8, nullptr);
    // A missing path also falls back.
    ui::GuiContext missing(std::filesystem::path("/nonexistent/font.ttf"));
    EXPECT_FALSE(missing.uses_system_font());
}

}  // namespace
}  // namespace brindova
