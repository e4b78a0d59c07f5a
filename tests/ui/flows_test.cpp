/*
 * Drives the interface through UiHarness as a user would, with frames, clicks, typed keys and
 * drags, and checks the actions each interaction returns and the state it leaves. The rename tests
 * follow a slot label through the click, the focus taken on a later frame, and the commit on
 * leaving the field. The slot editor tests cover opening it from the swatch, loading the colour,
 * palette picks, clamped RGB drags, the name field and the footer buttons. The update button tests
 * check each update status in the full form and in the compact form that the maximised view draws.
 * Every test builds its own harness and often sets fields such as color_editor_slot or edit_text
 * directly before its first frame.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ui/slot_palette.h"
#include "ui/ui_widgets.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using platform::Key;
using testing::find_action;
using testing::UiHarness;

// Clicks slot 0's label and returns once the rename field holds the focus.
void start_rename(UiHarness& ui) {
    ui.frame();
    const UiActions actions = ui.click("Janela 1");
    EXPECT_TRUE(actions.empty());
    EXPECT_EQ(ui.rename_slot, std::size_t{0});
    EXPECT_FALSE(ui.rename_focus_pending);
    EXPECT_EQ(ui.edit_text, "Janela 1");
    EXPECT_FALSE(ui.shows("Janela 1"));
    EXPECT_TRUE(ui.input().wants_keyboard_input());
}

// All five ways of leaving commit the text, Escape included. Each way gets a fresh harness, so the
// state left by one case cannot carry into the next.
TEST(RenameFlow, EachWayOfLeavingTheFieldCommitsTheTypedText) {
    enum class Leave { Enter, Escape, ClickElsewhere, Tab, WindowLosesFocus };
    for (const Leave leave : {Leave::Enter, Leave::Escape, Leave::ClickElsewhere, Leave::Tab,
                              Leave::WindowLosesFocus}) {
        // The enum's integer shows which way of leaving failed.
        SCOPED_TRACE(static_cast<int>(leave));
        UiHarness ui;
        start_rename(ui);
        // The field starts with the whole label selected: typing replaces it.
        ui.type("Nova");
        // While the inline field is open, typing yields no action: the rename is reported only
        // when the field is left.
        UiActions actions = ui.settle();
        EXPECT_TRUE(actions.empty());
        EXPECT_EQ(ui.edit_text, "Nova");
        switch (leave) {
            case Leave::Enter: ui.key(Key::Enter); break;
            case Leave::Escape: ui.key(Key::Escape); break;
            case Leave::Tab: ui.key(Key::Tab); break;
            case Leave::WindowLosesFocus: ui.window_focus(false); break;
            case Leave::ClickElsewhere:
                // A press and release at a point away from the field, which the test counts as a
                // click elsewhere.
                ui.move_to(600.0f, 300.0f);
                ui.press(true);
                ui.press(false);
                break;
        }
        actions = ui.settle();
        // Exactly one RenameSlot for slot 0 carrying the typed text, with the float member at
        // zero.
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0], (UiAction{UiActionKind::RenameSlot, 0.0f, 0, "Nova"}));
        EXPECT_FALSE(ui.rename_slot.has_value());
        EXPECT_FALSE(ui.input().wants_keyboard_input());
        // The action does not change the config. The test applies the label itself, as the caller
        // of the frame would, and then checks that the next frame draws it.
        ui.config.slots[0].label = "Nova";
        ui.frame();
        EXPECT_TRUE(ui.shows("Nova"));
    }
}

// The click and the focus fall on different frames: the frame that registers the click opens the
// field, and only the following frame gives it the focus.
TEST(RenameFlow, TheFieldTakesTheFocusOnlyAfterTheFrameThatShowsIt) {
    UiHarness ui;
    ui.frame();
    const ProbeItem label = ui.control("Janela 1");
    ui.move_to(label.rect.x + 5, label.rect.y + 5);
    ui.press(true);
    ui.press(false);
    // This frame consumes the move and the press. The release is applied on the next pass, as
    // GuiInput.PressAndReleaseQueuedTogetherStillClick also shows.
    ui.frame();  // the move and the press
    EXPECT_FALSE(ui.rename_slot.has_value());
    ui::GuiPassOutput click = ui.frame();  // the release: the click
    EXPECT_EQ(ui.rename_slot, std::size_t{0});
    // repaint_now asks the host for another frame at once, so the field is drawn without waiting
    // for more input.
    EXPECT_TRUE(click.repaint_now);
    ui::GuiPassOutput shown = ui.frame();  // the field, asked to take the focus
    EXPECT_FALSE(ui.rename_focus_pending);
    EXPECT_TRUE(shown.repaint_now);
    EXPECT_TRUE(shown.result.actions.empty());
    ui.settle();
    EXPECT_TRUE(ui.input().wants_keyboard_input());
    // The field stands where the label stood, 115 points wide, text size 12.
    const ProbeItem* field = nullptr;
    // Only one text field is expected. The last match is kept.
    for (const ProbeItem& item : ui.probe().items()) {
        if (item.control == ProbeControl::TextField) field = &item;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->rect.x, label.rect.x);
    EXPECT_EQ(field->rect.width, 115.0f);
    EXPECT_EQ(field->font_size, 12.0f);
    EXPECT_EQ(field->text, "Janela 1");
}

TEST(SlotEditor, SwatchOpensAndClosesTheEditorAndLoadsTheColour) {
    UiHarness ui;
    ui.config.slots[2].color_hex = "#1E88E5";
    ui.config.slots[2].label = "Terceira";
    ui.frame();
    const UiActions opened = ui.click(ui.control_with_hover("Personalizar cor e nome desta janela", 2));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(ui.color_editor_slot, std::size_t{2});
    // The hex parses per channel: 0x1E = 30, 0x88 = 136, 0xE5 = 229.
    EXPECT_EQ(ui.editor_rgb, (std::array<std::uint8_t, 3>{30, 136, 229}));
    EXPECT_EQ(ui.edit_text, "Terceira");
    EXPECT_TRUE(ui.shows("OK"));
    EXPECT_TRUE(ui.shows("Nome:"));

    // Clicking the same slot's swatch again closes the editor and yields no action.
    const UiActions closed = ui.click(ui.control_with_hover("Personalizar cor e nome desta janela", 2));
    EXPECT_TRUE(closed.empty());
    EXPECT_FALSE(ui.color_editor_slot.has_value());
    EXPECT_FALSE(ui.shows("OK"));

    // A colour text that is not a colour leaves the edited colour alone.
    ui.config.slots[1].color_hex = "blue";
    ui.click(ui.control_with_hover("Personalizar cor e nome desta janela", 1));
    EXPECT_EQ(ui.color_editor_slot, std::size_t{1});
    EXPECT_EQ(ui.editor_rgb, (std::array<std::uint8_t, 3>{30, 136, 229}));
}

// Setting color_editor_slot before the frame opens the editor without a click. The palette swatch
// is found by its hover text.
TEST(SlotEditor, PaletteSwatchSetsTheComponentsAndAppendsItsColour) {
    UiHarness ui;
    ui.color_editor_slot = 1;
    ui.frame();
    const UiActions actions = ui.click(ui.control_with_hover("Verde"));
    ASSERT_EQ(actions.size(), 1U);
    // The swatch emits SetSlotColor with the palette hex. The components become 0x43 = 67, 0xA0 =
    // 160, 0x47 = 71, and the three drag fields show them.
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::SetSlotColor, 0.0f, 1, "#43A047"}));
    EXPECT_EQ(ui.editor_rgb, (std::array<std::uint8_t, 3>{67, 160, 71}));
    EXPECT_EQ(ui.control("drag R").text, "67");
    EXPECT_EQ(ui.control("drag G").text, "160");
    EXPECT_EQ(ui.control("drag B").text, "71");
}

// Slot 0's red starts at 0xE5 = 229. One unit of drag raises it to 230 = 0xE6, giving "#E63935",
// while green and blue stay as they are.
TEST(SlotEditor, DraggingRedOneUnitAppendsTheNewColour) {
    UiHarness ui;
    ui.color_editor_slot = 0;
    ui.frame();
    const ProbeItem red = ui.control("drag R");
    const float x = red.rect.x + red.rect.width * 0.5f;
    const float y = red.rect.y + red.rect.height * 0.5f;
    ui.move_to(x, y);
    ui.press(true);
    // The press alone yields no action. The result is overwritten without a check.
    UiActions actions = ui.settle();
    // ImGui starts a drag only past its threshold of 3 points.
    ui.move_to(x + 2.0f, y);
    const UiActions below_threshold = ui.settle();
    EXPECT_TRUE(below_threshold.empty());
    // At 3 points the drag starts and moves red by exactly one unit.
    ui.move_to(x + 3.0f, y);
    actions = ui.settle();
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::SetSlotColor, 0.0f, 0, "#E63935"}));
    // A 1000-point move to the right would pass 255, so red clamps to 255 = "FF".
    ui.move_to(x + 1000.0f, y);
    actions = ui.settle();
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].text, "#FF3935");  // stops at 255
    ui.move_to(x - 1000.0f, y);
    actions = ui.settle();
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0].text, "#003935");  // stops at 0, two digits
    // The release emits nothing further.
    ui.press(false);
    EXPECT_TRUE(ui.settle().empty());
    // Each channel is written as two upper-case digits, so 10 becomes "0A" and 0 becomes "00".
    EXPECT_EQ(format_color_hex({0, 10, 255}), "#000AFF");
}

TEST(SlotEditor, RowStandsInOrderWithItsTextsAndPalette) {
    UiHarness ui;
    ui.color_editor_slot = 0;
    ui.edit_text = "Janela 1";
    ui.has_saved_logins[0] = true;
    ui.frame();
    // Left to right: the items drawn from "Nome:" to "OK", the footer's two
    // buttons placed from the right.
    std::vector<const ProbeItem*> row;
    for (const ProbeItem& item : ui.probe().items()) {
        // The 55 to 83 band keeps only the items of the editor row.
        if (item.rect.y >= 55.0f && item.rect.y + item.rect.height <= 83.0f) row.push_back(&item);
    }
    std::sort(row.begin(), row.end(), [](const ProbeItem* a, const ProbeItem* b) { return a->rect.x < b->rect.x; });
    std::vector<std::string> captions;
    for (const ProbeItem* item : row) {
        // A separator is written as "|", a text field as its text in brackets, and a swatch
        // (caption " " with a hover text) by its hover text. Any other item is written as its
        // caption.
        captions.push_back(item->control == ProbeControl::Separator ? "|"
                           : item->control == ProbeControl::TextField ? "[" + item->text + "]"
                           : !item->hover_text.empty() && item->caption == " " ? item->hover_text
                                                                              : item->caption);
    }
    const std::vector<std::string> expected{
        "Nome:", "[Janela 1]", "|", "Cor:", "Vermelho", "Verde", "Azul", "Amarelo", "Roxo", "Ciano", "Laranja",
        "Rosa", "|", "R", "drag R", "G", "drag G", "B", "drag B", "Limpar senha", "OK"};
    EXPECT_EQ(captions, expected);
    // The row is expected to begin at 7 + 6 and end within 0.01 of 678 - 6.
    EXPECT_EQ(row.front()->rect.x, 7.0f + 6.0f);
    EXPECT_NEAR(row.back()->rect.x + row.back()->rect.width, 678.0f - 6.0f, 0.01);
    EXPECT_EQ(ui.control("Nome:").font_size, 11.0f);
    EXPECT_EQ(ui.control("Cor:").font_size, 11.0f);
    EXPECT_EQ(ui.control("R").font_size, 10.0f);
    EXPECT_EQ(ui.control("OK").font_size, 11.0f);
    EXPECT_TRUE(ui.control("OK").hover_text.empty());
    // row[1] is the name field, narrower and in a smaller font than the 115-point inline rename
    // field.
    EXPECT_EQ(row[1]->rect.width, 110.0f);
    EXPECT_EQ(row[1]->font_size, 11.0f);

    // The swatches in palette order, each filled with its colour; the first
    // four are the default colours of slots 1 to 4.
    for (std::size_t k = 0; k < SLOT_PALETTE.size(); ++k) {
        // The swatches follow "Nome:", the field, a separator and "Cor:", so palette entry k sits
        // at row index 4 + k.
        const ProbeItem& swatch = *row[4 + k];
        SCOPED_TRACE(SLOT_PALETTE[k].name);
        EXPECT_EQ(swatch.fill_color, ui::to_color(*parse_hex_color(SLOT_PALETTE[k].color_hex)));
        // The palette's hex text and its stored colour must agree, so the fill checked above also
        // matches the stored colour.
        EXPECT_EQ(parse_hex_color(SLOT_PALETTE[k].color_hex), SLOT_PALETTE[k].color);
        EXPECT_GE(swatch.rect.width, 16.0f);
        EXPECT_GE(swatch.rect.height, 16.0f);
        // Only the first SLOT_COUNT palette entries are compared with the slot defaults.
        if (k < SLOT_COUNT) {
            EXPECT_EQ(SlotConfig::default_for_index(k).color_hex, SLOT_PALETTE[k].color_hex);
        }
    }
}

// Unlike the inline rename, the editor's name field emits a RenameSlot with the full text on every
// edit, not on leaving.
TEST(SlotEditor, NameFieldAppendsTheWholeTextOnEveryChange) {
    UiHarness ui;
    ui.frame();
    ui.click(ui.control_with_hover("Personalizar cor e nome desta janela", 0));
    const ProbeItem field = ui.probe().items()[0];
    const ProbeItem* name = nullptr;
    for (const ProbeItem& item : ui.probe().items()) {
        if (item.control == ProbeControl::TextField) name = &item;
    }
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text, "Janela 1");
    // The click gives the field the focus. Typing then appends "!" to the loaded label.
    ui.click(*name);
    ui.type("!");
    UiActions actions = ui.settle();
    ASSERT_EQ(actions.size(), 1U);
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::RenameSlot, 0.0f, 0, "Janela 1!"}));
    // Select all and delete: one action with the empty text.
    ui.set_modifiers(true);
    ui.key(Key::A);
    ui.set_modifiers(false);
    ui.key(Key::Delete);
    actions = ui.settle();
    ASSERT_EQ(actions.size(), 1U);
    // An empty name still produces an action.
    EXPECT_EQ(actions[0], (UiAction{UiActionKind::RenameSlot, 0.0f, 0, ""}));
    (void)field;
}

// "Limpar senha" is drawn only while has_saved_logins is set for the editor's slot. It stands left
// of "OK".
TEST(SlotEditor, OkRenamesAndClosesAndClearingLoginsNeedsSavedLogins) {
    UiHarness ui;
    ui.color_editor_slot = 3;
    ui.edit_text = "Janela 4";
    ui.frame();
    EXPECT_FALSE(ui.shows("Limpar senha"));
    ui.has_saved_logins[3] = true;
    ui.frame();
    ASSERT_TRUE(ui.shows("Limpar senha"));
    EXPECT_EQ(ui.control("Limpar senha").text_color, 0xEF9A9Au);
    EXPECT_EQ(ui.control("Limpar senha").hover_text, "Remover senhas salvas desta janela");
    EXPECT_LT(ui.control("Limpar senha").rect.x, ui.control("OK").rect.x);
    // Clearing yields one ClearSavedCredentials for slot 3. The editor is still drawn, since the
    // click on "OK" that follows finds its button.
    const UiActions cleared = ui.click("Limpar senha");
    ASSERT_EQ(cleared.size(), 1U);
    EXPECT_EQ(cleared[0].kind, UiActionKind::ClearSavedCredentials);
    EXPECT_EQ(cleared[0].slot, 3U);

    const UiActions ok = ui.click("OK");
    ASSERT_EQ(ok.size(), 1U);
    // "OK" commits edit_text as a RenameSlot and closes the editor.
    EXPECT_EQ(ok[0], (UiAction{UiActionKind::RenameSlot, 0.0f, 3, "Janela 4"}));
    EXPECT_FALSE(ui.color_editor_slot.has_value());
}

TEST(UpdateButton, EachStatusInBothForms) {
    struct Case {
        UpdateStatus status;
        std::vector<std::string> full;     // left to right
        std::vector<std::string> compact;
        std::optional<UiActionKind> click_action;  // of the rightmost control
    };
    const ReleaseInfo release{"1.2.0", "https://example.test/b.zip"};
    // Checking and UpToDate show nothing in the compact form. Available and Updating are the only
    // statuses with a compact caption.
    const std::vector<Case> cases{
        {update_status::Checking{}, {"Verificando atualização..."}, {}, std::nullopt},
        {update_status::UpToDate{}, {"Atualizado"}, {}, UiActionKind::CheckForUpdates},
        {update_status::Available{release}, {"Nova versão v1.2.0 disponível!", "Atualizar v1.2.0"},
         {"Atualizar v1.2.0"}, UiActionKind::InstallUpdate},
        {update_status::Updating{"1.2.0"}, {"Atualizando v1.2.0..."}, {"Atualizando v1.2.0..."}, std::nullopt},
        {update_status::Failed{"Falha: rede"}, {"Falha ao verificar", "Verificar"}, {},
         UiActionKind::CheckForUpdates},
    };
    // All is the union of every caption, so each case also checks that the other statuses'
    // captions are absent.
    const std::vector<std::string> all{"Verificando atualização...", "Atualizado", "Nova versão v1.2.0 disponível!",
                                       "Atualizar v1.2.0", "Atualizando v1.2.0...", "Falha ao verificar",
                                       "Verificar"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.full.front());
        UiHarness ui;
        ui.update_status = c.status;
        ui.frame();
        for (const std::string& caption : all) {
            const bool expected = std::find(c.full.begin(), c.full.end(), caption) != c.full.end();
            EXPECT_EQ(ui.shows(caption), expected) << caption;
        }
        // Right-aligned: the rightmost control ends 8 points from the edge.
        const ProbeItem& right = ui.control(c.full.back());
        // The harness window is 1366 points wide, so the rightmost control must end at 1358.
        EXPECT_NEAR(right.rect.x + right.rect.width, 1366.0f - 8.0f, 0.01);
        EXPECT_EQ(right.font_size, 11.0f);
        if (c.full.size() == 2) {
            EXPECT_LT(ui.control(c.full[0]).rect.x, right.rect.x);
        }
        // Checking and Updating carry no click action, so nothing is clicked for them.
        if (c.click_action) {
            const UiActions actions = ui.click(c.full.back());
            ASSERT_EQ(actions.size(), 1U);
            EXPECT_EQ(actions[0].kind, *c.click_action);
        }

        // Switching to the maximised view makes the frame draw the compact form.
        ui.view = ViewMaximized{0};
        ui.frame();
        for (const std::string& caption : all) {
            const bool expected = std::find(c.compact.begin(), c.compact.end(), caption) != c.compact.end();
            EXPECT_EQ(ui.shows(caption), expected) << caption << " (compact)";
        }
    }
}

TEST(UpdateButton, ColoursAndHoverTexts) {
    UiHarness ui;
    // The Failed message becomes the hover text of both the caption and the "Verificar" button.
    ui.update_status = update_status::Failed{"Falha ao verificar atualizações: tempo esgotado"};
    ui.frame();
    EXPECT_EQ(ui.control("Verificar").text_color, 0xEF9A9Au);
    EXPECT_EQ(ui.control("Verificar").hover_text, "Falha ao verificar atualizações: tempo esgotado");
    EXPECT_EQ(ui.control("Falha ao verificar").hover_text, "Falha ao verificar atualizações: tempo esgotado");
    ui.update_status = update_status::Available{ReleaseInfo{"2.0.1", "u"}};
    ui.frame();
    // Each status has its own text colour. Available also fills its button.
    EXPECT_EQ(ui.control("Atualizar v2.0.1").text_color, 0xFFFFFFu);
    EXPECT_EQ(ui.control("Atualizar v2.0.1").fill_color, 0x2E7D32u);
    EXPECT_EQ(ui.control("Atualizar v2.0.1").hover_text, "Baixar e instalar nova versão automaticamente");
    EXPECT_EQ(ui.control("Nova versão v2.0.1 disponível!").text_color, 0x81C784u);
    ui.update_status = update_status::UpToDate{};
    ui.frame();
    EXPECT_EQ(ui.control("Atualizado").text_color, 0x82BE8Cu);
    EXPECT_EQ(ui.control("Atualizado").hover_text, "Clique para verificar atualizações novamente");
    ui.update_status = update_status::Updating{"3.0.0"};
    ui.frame();
    EXPECT_EQ(ui.control("Atualizando v3.0.0...").text_color, 0xFFD54Fu);
    ui.update_status = update_status::Checking{};
    ui.frame();
    EXPECT_EQ(ui.control("Verificando atualização...").text_color, 0x919BAAu);
}

}  // namespace
}  // namespace brindova
