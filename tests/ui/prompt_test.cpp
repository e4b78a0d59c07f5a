/*
 * Checks how the credential question is worded and how the save prompt bar lays out and behaves.
 * The first test feeds label, user and origin triples into credential_question and covers the
 * user-name cut. The second test runs whole frames through UiHarness, in the grid and in a
 * maximised view. It reads the question, the slot dot and both buttons back from the probe, then
 * clicks the buttons and expects one action from each.
 */
#include <gtest/gtest.h>

#include "ui/credential_question.h"
#include "ui_harness.h"

namespace brindova {
namespace {

using testing::UiHarness;

TEST(CredentialPrompt, QuestionTexts) {
    struct Case {
        const char* label;
        const char* user;
        const char* origin;
        const char* question;
    };
    // A blank or all-space user switches the wording from "de \"user\" em" to "para". Only a
    // lowercase http or https scheme is stripped from the origin, and a port is kept.
    const Case cases[] = {
        {"Janela 2", "ana", "https://velmarch.test", "[Janela 2] Deseja salvar a senha de \"ana\" em velmarch.test?"},
        {"Janela 1", "", "https://velmarch.test", "[Janela 1] Deseja salvar a senha para velmarch.test?"},
        {"Janela 1", "   ", "http://velmarch.test:8080", "[Janela 1] Deseja salvar a senha para velmarch.test:8080?"},
        {"  Eu", "bia", "file-like-origin", "[  Eu] Deseja salvar a senha de \"bia\" em file-like-origin?"},
        {"J", "u", "HTTPS://upper.test", "[J] Deseja salvar a senha de \"u\" em HTTPS://upper.test?"},
    };
    for (const Case& c : cases) EXPECT_EQ(credential_question(c.label, c.user, c.origin), c.question);

    // Long user names are cut after 40 characters, never inside one.
    std::string forty;
    // "çã" is two characters but four UTF-8 bytes, so forty holds 40 characters in 80 bytes. A cut
    // by bytes would land far too early or split a character.
    for (int i = 0; i < 20; ++i) forty += "çã";
    EXPECT_EQ(credential_question("J", forty, "https://x.test"), "[J] Deseja salvar a senha de \"" + forty + "\" em x.test?");
    // At 41 characters the name keeps its first 40 and gains "...".
    EXPECT_EQ(credential_question("J", forty + "é", "https://x.test"),
              "[J] Deseja salvar a senha de \"" + forty + "...\" em x.test?");
    // Each 0xFF byte counts as one character, so 41 of them keep 40 and gain "...".
    EXPECT_EQ(shortened_user_name(std::string(41, '\xFF')), std::string(40, '\xFF') + "...");
}

TEST(CredentialPrompt, BarShowsTheQuestionInTheCapturingSlotsColourAndItsButtonsAct) {
    for (const bool in_maximized_view : {false, true}) {
        SCOPED_TRACE(in_maximized_view);
        UiHarness ui;
        if (in_maximized_view) ui.view = ViewMaximized{0};
        // The capturing slot is index 1, and the expected question carries that slot's default
        // label "Janela 2".
        ui.pending = PendingCredential{"https://velmarch.test", "ana", "segredo", 1};
        ui.frame();
        const ProbeItem& question = ui.control("[Janela 2] Deseja salvar a senha de \"ana\" em velmarch.test?");
        EXPECT_EQ(question.text_color, 0xEBF0F8u);
        EXPECT_EQ(question.font_size, 12.0f);
        const float bar_y = in_maximized_view ? 38.0f : 24.0f;
        const float bar_right = in_maximized_view ? 1362.0f : 1366.0f;
        EXPECT_GE(question.rect.y, bar_y);
        // The bar is 30 points tall, starting at bar_y.
        EXPECT_LE(question.rect.y + question.rect.height, bar_y + 30.0f);

        const ProbeItem* dot = nullptr;
        for (const ProbeItem& item : ui.probe().items()) {
            if (item.control == ProbeControl::Dot) dot = &item;
        }
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->fill_color, 0x43A047u);  // slot 1, not the maximised slot 0
        EXPECT_EQ(dot->rect.width, 10.0f);
        // The dot is 10 wide, so rect.y + 5 is its centre, which sits at the bar's mid-height
        // (bar_y + 15).
        EXPECT_NEAR(dot->rect.y + 5.0f, bar_y + 15.0f, 0.01);

        const ProbeItem& later = ui.control("Agora não");
        const ProbeItem& save = ui.control("Salvar senha");
        // "Agora não" ends 8 points in from the bar's right edge, with "Salvar senha" placed to
        // its left.
        EXPECT_NEAR(later.rect.x + later.rect.width, bar_right - 8.0f, 0.01);
        EXPECT_LT(save.rect.x, later.rect.x);
        EXPECT_GE(later.rect.width, 72.0f);
        EXPECT_GE(save.rect.width, 86.0f);
        EXPECT_EQ(save.fill_color, 0x2E7D32u);
        EXPECT_EQ(save.text_color, 0xFFFFFFu);

        // click settles the frames after the release, so each list holds only that click's
        // actions.
        UiActions actions = ui.click("Salvar senha");
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0].kind, UiActionKind::SaveCredential);
        actions = ui.click("Agora não");
        ASSERT_EQ(actions.size(), 1U);
        EXPECT_EQ(actions[0].kind, UiActionKind::DeclineCredential);
    }
}

}  // namespace
}  // namespace brindova
