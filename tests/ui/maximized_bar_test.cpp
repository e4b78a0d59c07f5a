/*
 * Drives the maximised view's toolbar and address field through UiHarness. A test sets the
 * harness's view, slots and config, runs frames, then finds controls in the probe by caption and
 * clicks or types into them. Clicks and keys change no state themselves; they return UiActions,
 * which are compared by kind, slot, delta and address. The address field's text is url_input, tied
 * to url_input_slot. It follows the page's address except during an edit, and a new address shows
 * only after the shell stores it in slots.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_harness.h"
#include "updater/app_version.h"

namespace brindova {
namespace {

using platform::Key;
using testing::UiHarness;

// Gives the slot an address and unmutes it, so its bar shows the page's address and the "Som"
// caption.
void maximize(UiHarness& ui, std::size_t slot) {
    ui.view = ViewMaximized{slot};
    ui.slots[slot].url = "https://velmarch.test/jogo";
    ui.config.slots[slot].muted = false;
}

// Returns the first text field in the probe. The static empty item lets the caller keep a
// reference after ADD_FAILURE, so the test goes on instead of stopping.
const ProbeItem& address_field(const UiHarness& ui) {
    for (const ProbeItem& item : ui.probe().items()) {
        if (item.control == ProbeControl::TextField) return item;
    }
    ADD_FAILURE() << "no address field";
    static const ProbeItem missing{};
    return missing;
}

// Select-all then Delete empties the field, so the typed text replaces the address instead of
// adding to it.
void focus_field_and_type(UiHarness& ui, std::string_view text) {
    ui.click(address_field(ui));
    ui.set_modifiers(true);
    ui.key(Key::A);
    ui.set_modifiers(false);
    ui.key(Key::Delete);
    ui.type(text);
    // Typing alone must produce no action; only Enter or "Ir" sends the text.
    EXPECT_TRUE(ui.settle().empty());
}

TEST(MaximizedBar, ControlsStandInPlacementOrderWithTheirTexts) {
    UiHarness ui;
        maximize(ui, 1);
    ui.frame();
    const std::vector<std::string> left_to_right{
        "Grade", "Janela 2", "<", "R", "Ir", "1", "2", "3", "4",
        "-", "65%", "+", "Auto", "16:9", "Eco", "Som", "v" + std::string(APP_VERSION)};
    // Each caption must start strictly right of the one before, which checks the order in which
    // the controls are placed.
    float previous = 0.0f;
    for (const std::string& caption : left_to_right) {
        const ProbeItem& item = ui.control(caption);
        EXPECT_GT(item.rect.x, previous) << caption;
        previous = item.rect.x;
    }
    // The address field takes what the row has left after it, less 560.
    const ProbeItem& address = address_field(ui);
    EXPECT_GT(address.rect.x, ui.control("R").rect.x);
    EXPECT_LT(address.rect.x, ui.control("Ir").rect.x);
    // 4 + 1358 is the bar's right edge at 1366 x 820, as returned by maximized_geometry.
    EXPECT_EQ(address.rect.width, 4.0f + 1358.0f - address.rect.x - 560.0f);
    const ProbeItem& version = ui.control("v" + std::string(APP_VERSION));
    // The version text ends 6 points before the bar's right edge.
    EXPECT_NEAR(version.rect.x + version.rect.width, 4.0f + 1358.0f - 6.0f, 0.01);
    EXPECT_EQ(version.text_color, 0x9BA5B4u);
    EXPECT_EQ(ui.control("Grade").hover_text, "Voltar para as 4 janelas (Ctrl+G)");
    EXPECT_EQ(ui.control("Grade").font_size, 12.0f);
    EXPECT_EQ(ui.control("Janela 2").text_color, 0x43A047u);  // label in the slot colour
    EXPECT_EQ(ui.control("Eco").text_color, 0x66BB6Au);
    EXPECT_EQ(ui.control("65%").text_color, 0xC8CDD7u);
    EXPECT_EQ(ui.control("<").hover_text, "Voltar");
    EXPECT_EQ(ui.control("R").hover_text, "Recarregar");
    EXPECT_EQ(ui.control("+").hover_text, "Aumentar zoom");
    EXPECT_EQ(ui.control("-").hover_text, "Diminuir zoom");
    EXPECT_EQ(ui.control("Auto").hover_text, "Resetar para zoom automático");

    // The maximised slot's button is filled with its colour; the others
    // show their colour as caption.
    EXPECT_EQ(ui.control("2").fill_color, 0x43A047u);
    EXPECT_EQ(ui.control("2").text_color, 0xFFFFFFu);
    EXPECT_EQ(ui.control("3").fill_color, 0x20242Eu);
    EXPECT_EQ(ui.control("3").text_color, 0x1E88E5u);
    EXPECT_EQ(ui.control("3").hover_text, "Ir para Janela 3 (Ctrl+3)");
    // Slot buttons keep a minimum size of 22 x 20 whatever their caption's width.
    EXPECT_GE(ui.control("4").rect.width, 22.0f);
    EXPECT_GE(ui.control("4").rect.height, 20.0f);
}

TEST(MaximizedBar, EveryButtonAppendsItsAction) {
    struct Case {
        const char* caption;
        UiAction expected;
    };
    const Case cases[] = {
        {"Grade", {UiActionKind::ShowGrid, 0.0f, 0, {}}},
        {"<", {UiActionKind::GoBack, 0.0f, 2, {}}},
        {"R", {UiActionKind::ReloadSlot, 0.0f, 2, {}}},
        {"1", {UiActionKind::MaximizeSlot, 0.0f, 0, {}}},
        {"3", {UiActionKind::MaximizeSlot, 0.0f, 2, {}}},
        {"Som", {UiActionKind::ToggleSlotMuted, 0.0f, 2, {}}},
        {"Eco", {UiActionKind::ToggleEcoMode, 0.0f, 0, {}}},
        {"16:9", {UiActionKind::ToggleAspectLock, 0.0f, 0, {}}},
        {"Auto", {UiActionKind::ToggleAutoZoom, 0.0f, 0, {}}},
        {"+", {UiActionKind::ZoomStep, 0.05f, 2, {}}},
        {"-", {UiActionKind::ZoomStep, -0.05f, 2, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        UiHarness ui;
        maximize(ui, 2);
        ui.frame();
        const UiActions actions = ui.click(c.caption);
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0].kind, c.expected.kind);
        // Slot is checked only for kinds that act on one slot; the view-wide switches ignore it.
        if (c.expected.kind != UiActionKind::ShowGrid && c.expected.kind != UiActionKind::ToggleEcoMode &&
            c.expected.kind != UiActionKind::ToggleAspectLock && c.expected.kind != UiActionKind::ToggleAutoZoom) {
            EXPECT_EQ(actions[0].slot, c.expected.slot);
        }
        // Zoom steps carry plus or minus 0.05. Every other action carries 0.
        EXPECT_EQ(actions[0].delta, c.expected.delta);
    }
}

TEST(MaximizedBar, SwitchCaptionsFollowTheSettings) {
    UiHarness ui;
        maximize(ui, 0);
    ui.config.eco_mode = false;
    ui.config.lock_aspect_ratio = false;
    ui.config.slots[0].muted = true;
    // While the slot loads, "R" shows "..." instead and still asks for a reload.
    ui.slots[0].loading = true;
    ui.frame();
    EXPECT_EQ(ui.control("Full").text_color, 0xC8CDD7u);
    EXPECT_TRUE(ui.shows("Livre"));
    EXPECT_TRUE(ui.shows("Mudo"));
    ASSERT_TRUE(ui.shows("..."));
    const UiActions reload = ui.click("...");
    ASSERT_EQ(reload.size(), 1U);
    EXPECT_EQ(reload[0].kind, UiActionKind::ReloadSlot);

    // Automatic zoom off: "Fixo", and a click switches the automatic zoom.
    ui.config.auto_zoom = false;
    ui.frame();
    UiActions actions = ui.click("Fixo");
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].kind, UiActionKind::ToggleAutoZoom);
    // A custom zoom: "Fixo" resets it for the slot.
    ui.config.auto_zoom = true;
    ui.config.slots[0].custom_max_zoom = 0.9f;
    ui.frame();
    actions = ui.click("Fixo");
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].kind, UiActionKind::ResetZoom);
    EXPECT_EQ(actions[0].slot, 0U);
}

// The label shows the layout's clamped zoom: 2.0f becomes 150%, and 0.625f rounds half away to
// 63%.
TEST(MaximizedBar, ZoomLabelShowsTheLayoutsZoomInPercent) {
    struct Case {
        float custom;
        const char* text;
    };
    for (const Case& c : {Case{0.625f, "63%"}, Case{1.15f, "115%"}, Case{0.35f, "35%"}, Case{2.0f, "150%"}}) {
        UiHarness ui;
        maximize(ui, 0);
        ui.config.slots[0].custom_max_zoom = c.custom;
        ui.frame();
        EXPECT_TRUE(ui.shows(c.text)) << c.text;
    }
}

TEST(AddressField, EnterOrIrNavigatesToTheNormalisedTypedAddress) {
    struct Case {
        const char* typed;
        std::string expected;
        bool by_ir;  // sent with a click on "Ir" instead of Enter
    };
    // Empty input navigates to DEFAULT_START_URL. Other input is passed through
    // normalize_slot_url, whether sent with Enter or "Ir".
    const Case cases[] = {{"example.test/a", normalize_slot_url("example.test/a"), false},
                          {"", std::string(DEFAULT_START_URL), false},
                          {"http://plain.test", normalize_slot_url("http://plain.test"), false},
                          {"example.test/a", normalize_slot_url("example.test/a"), true},
                          {"", std::string(DEFAULT_START_URL), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.typed << (c.by_ir ? " by Ir" : " by Enter"));
        UiHarness ui;
        maximize(ui, 3);
        ui.frame();
        // The first frame loads the field from slot 3's address and ties it to that slot.
        EXPECT_EQ(ui.url_input, "https://velmarch.test/jogo");
        EXPECT_EQ(ui.url_input_slot, std::size_t{3});
        focus_field_and_type(ui, c.typed);
        EXPECT_EQ(ui.url_input, c.typed);
        UiActions actions;
        if (c.by_ir) {
            actions = ui.click("Ir");
        } else {
            ui.key(Key::Enter);
            actions = ui.settle();
        }
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0], (UiAction{UiActionKind::NavigateSlot, 0.0f, 3, c.expected}));
        // Until the shell stores the new address, the field shows the page's.
        EXPECT_EQ(ui.url_input, "https://velmarch.test/jogo");
        // The shell stores the address; only the next frame puts it in the field.
        ui.slots[3].url = c.expected;
        ui.frame();
        EXPECT_EQ(ui.url_input, c.expected);
    }
    EXPECT_EQ(normalize_slot_url("example.test/a").rfind("https://", 0), 0U);
}

TEST(AddressField, IrNavigatesAgainAndAFocusedFieldKeepsItsText) {
    UiHarness ui;
        maximize(ui, 0);
    ui.frame();
    // "Ir" with an untouched field navigates again to the slot's current address.
    UiActions actions = ui.click("Ir");
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::NavigateSlot, 0.0f, 0, "https://velmarch.test/jogo"}));

    focus_field_and_type(ui, "meu.site");
    ui.slots[0].url = "https://velmarch.test/outra";  // the page navigates meanwhile
    ui.frame();
    // A focused edit keeps its text while the page's address changes under it.
    EXPECT_EQ(ui.url_input, "meu.site");
    // Losing the focus (here: the window's) discards the unsent edit.
    ui.window_focus(false);
    actions = ui.settle();
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(ui.url_input, "https://velmarch.test/outra");
}

TEST(AddressField, ReloadsWhenTheMaximisedSlotChanges) {
    UiHarness ui;
        maximize(ui, 0);
    ui.slots[1].url = "https://segunda.test/";
    ui.frame();
    EXPECT_EQ(ui.url_input, "https://velmarch.test/jogo");
    // Switching the maximised slot reloads the field from the new slot's address and ties it to
    // that slot.
    ui.view = ViewMaximized{1};
    ui.frame();
    EXPECT_EQ(ui.url_input, "https://segunda.test/");
    EXPECT_EQ(ui.url_input_slot, std::size_t{1});
}

TEST(AddressField, ShowsThePagesNewAddressWithoutAnyInput) {
    UiHarness ui;
    ui.view = ViewMaximized{2};
    ui.slots[2].url = "https://velmarch.test/jogo";
    ui.settle();
    EXPECT_EQ(address_field(ui).text, "https://velmarch.test/jogo");
    // The page navigates (a link or a form inside it); the shell stores the
    // address and asks for one frame, which must already show it.
    ui.slots[2].url = "https://velmarch.test/ranking";
    const ui::GuiPassOutput frame = ui.frame();
    EXPECT_EQ(address_field(ui).text, "https://velmarch.test/ranking");
    // The frame itself already shows the new address, so it asks for no extra repaint.
    EXPECT_FALSE(frame.repaint_now);

    // An edit in progress keeps its text; the frame in which it is given up
    // shows the page's address.
    ui.click(address_field(ui));
    ui.type("meu");
    ui.settle();
    ui.slots[2].url = "https://velmarch.test/loja";
    ui.frame();
    // A click without select-all keeps the old text, so the typed letters are appended to it.
    EXPECT_EQ(address_field(ui).text, "https://velmarch.test/ranking" + std::string("meu"));
    ui.window_focus(false);
    ui.frame();
    EXPECT_EQ(address_field(ui).text, "https://velmarch.test/loja");
}

}  // namespace
}  // namespace brindova
