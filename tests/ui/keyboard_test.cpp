// Keyboard use of the interface through key events: Tab order within a bar,
// Enter and Space on the focused button, text fields keeping their keys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_harness.h"

namespace brindova {
namespace {

using platform::Key;
using testing::UiHarness;

// What the focused control shows: its caption, or "field" for a text field.
std::string focused_name(const UiHarness& ui) {
    const ProbeItem* item = ui.focused();
    if (item == nullptr) return "(none)";
    if (item->control == ProbeControl::TextField) return "field";
    return item->caption;
}

UiActions press(UiHarness& ui, Key key, bool shift = false) {
    if (shift) ui.set_modifiers(false, true);
    ui.key(key);
    if (shift) ui.set_modifiers(false, false);
    return ui.settle();
}

TEST(Keyboard, TabGoesRoundTheMaximisedBarFromLeftToRightAndShiftTabBack) {
    UiHarness ui;
    ui.view = ViewMaximized{0};
    ui.settle();
    EXPECT_EQ(focused_name(ui), "(none)");
    const std::vector<std::string> order{"Grade", "  ", "Janela 1", "<", "R", "field", "Ir", "1", "2", "3",
                                         "4", "-", "+", "Auto", "16:9", "Eco", "Som", "Grade"};
    for (const std::string& expected : order) {
        EXPECT_TRUE(press(ui, Key::Tab).empty());
        EXPECT_EQ(focused_name(ui), expected);
    }
    for (auto it = order.rbegin() + 1; it != order.rend(); ++it) {
        EXPECT_TRUE(press(ui, Key::Tab, true).empty());
        EXPECT_EQ(focused_name(ui), *it);
    }
}

TEST(Keyboard, TabStaysInTheHeaderItStartedIn) {
    UiHarness ui;
    ui.settle();
    // A click on "Max" of the second cell, then Tab: the next control of that
    // header, and round within it.
    ui.click(ui.control("Max", 1));
    const ProbeItem max = ui.control("Max", 1);
    const std::vector<std::string> order{"×", "  ", "Janela 2", "Mudo", "Max", "×"};
    for (const std::string& expected : order) {
        press(ui, Key::Tab);
        ASSERT_EQ(focused_name(ui), expected);
        const ProbeItem& item = *ui.focused();
        EXPECT_NEAR(item.rect.y + item.rect.height * 0.5f, max.rect.y + max.rect.height * 0.5f, 1.0f) << expected;
        EXPECT_GT(item.rect.x, 680.0f) << expected;
    }
}

TEST(Keyboard, EnterOrSpaceOnTheFocusedButtonClicksIt) {
    struct Case {
        int tabs;  // from the start of the maximised bar
        Key key;
        UiActionKind kind;
    };
    const Case cases[] = {{1, Key::Enter, UiActionKind::ShowGrid},     {1, Key::Space, UiActionKind::ShowGrid},
                          {4, Key::KeypadEnter, UiActionKind::GoBack}, {5, Key::Space, UiActionKind::ReloadSlot},
                          {11, Key::Enter, UiActionKind::MaximizeSlot}, {12, Key::Space, UiActionKind::ZoomStep}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tabs);
        UiHarness ui;
        ui.view = ViewMaximized{0};
        ui.settle();
        for (int i = 0; i < c.tabs; ++i) press(ui, Key::Tab);
        const UiActions actions = press(ui, c.key);
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0].kind, c.kind);
        if (c.kind == UiActionKind::MaximizeSlot) {
            EXPECT_EQ(actions[0].slot, 3U);
        }
        if (c.kind == UiActionKind::ZoomStep) {
            EXPECT_LT(actions[0].delta, 0.0f);
        }
    }
    // A button only under the pointer is not focused: Enter does nothing.
    UiHarness ui;
    ui.view = ViewMaximized{0};
    ui.settle();
    const ProbeItem grid = ui.control("Grade");
    ui.move_to(grid.rect.x + 4.0f, grid.rect.y + 4.0f);
    ui.settle();
    EXPECT_TRUE(press(ui, Key::Enter).empty());
    EXPECT_TRUE(press(ui, Key::Space).empty());
}

TEST(Keyboard, TextFieldKeepsArrowsAndTabMovesOnToTheNextControl) {
    UiHarness ui;
    ui.view = ViewMaximized{0};
    ui.slots[0].url = "https://velmarch.test/jogo";
    ui.settle();
    for (int i = 0; i < 6; ++i) press(ui, Key::Tab);
    ASSERT_EQ(focused_name(ui), "field");
    // Tab into the field starts an edit of the whole text.
    ui.set_modifiers(true);
    ui.key(Key::A);
    ui.set_modifiers(false);
    ui.type("abc");
    ui.settle();
    for (Key key : {Key::Left, Key::Up, Key::Down, Key::Left}) press(ui, key);
    EXPECT_EQ(focused_name(ui), "field");
    ui.type("X");
    ui.settle();
    EXPECT_EQ(ui.url_input, "aXbc");
    const UiActions actions = press(ui, Key::Enter);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::NavigateSlot, 0.0f, 0, normalize_slot_url("aXbc")}));

    // Tab out of an edit goes to "Ir" and drops the unsent text.
    press(ui, Key::Tab);
    ASSERT_EQ(focused_name(ui), "Ir");
    press(ui, Key::Tab, true);
    ASSERT_EQ(focused_name(ui), "field");
    ui.type("zz");
    EXPECT_TRUE(press(ui, Key::Tab).empty());
    EXPECT_EQ(focused_name(ui), "Ir");
    EXPECT_EQ(ui.url_input, "https://velmarch.test/jogo");
}

TEST(Keyboard, TabOutOfTheInlineRenameCommitsItAndFocusesTheNextControl) {
    UiHarness ui;
    ui.settle();
    ui.click(ui.control_with_hover("Clique para alterar o nome", 0));
    ui.settle();
    ui.type("Nova");
    ui.settle();
    const UiActions actions = press(ui, Key::Tab);
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::RenameSlot, 0.0f, 0, "Nova"}));
    EXPECT_EQ(focused_name(ui), "Som");
}

}  // namespace
}  // namespace brindova
