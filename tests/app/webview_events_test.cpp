// Applying the slots' web-view events and the save-password question.

#include <gtest/gtest.h>

#include "shell_fixture.h"

namespace brindova::testing {
namespace {

using webview_event::CredentialCaptured;
using webview_event::Loading;
using webview_event::Shortcut;
using webview_event::UrlChanged;

// Slot 1 is maximised, so only its address changes ask for a repaint, yet every event updates the
// address in both the settings copy and the live web-view state.
TEST_F(ShellTest, AddressChangesAreRecordedAndRepaintOnlyTheMaximisedSlot) {
    start();
    maximize(1);
    struct Case {
        const char* name;
        UrlChanged event;
        bool repaint;
    };
    // The cases run in order on shared state: the third repeats the address the second just set,
    // so nothing changes, and the fourth's empty address differs from it and so repaints.
    const Case cases[] = {
        {"grid slot", {"https://velmarch.com/a", 0}, false},
        {"maximised slot", {"https://velmarch.com/b", 1}, true},
        {"maximised slot, same address", {"https://velmarch.com/b", 1}, false},
        {"empty address", {"", 1}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app->apply_webview_event(c.event), c.repaint) << c.name;
        EXPECT_EQ(app->config.slots[c.event.slot].url, c.event.url) << c.name;
        EXPECT_EQ(app->webviews.slots[c.event.slot].url, c.event.url) << c.name;
    }
    // Slot 4 lies outside the slots, as in the capture cases below, so the event changes nothing
    // and asks for no repaint.
    EXPECT_FALSE(app->apply_webview_event(UrlChanged{"https://x.example", 4}));
    // Not a settings change of its own.
    frame();
    // No settings file appears after a frame, so recording addresses alone does not write the
    // settings.
    EXPECT_FALSE(config_file_exists());
}

// The loading flag is stored on every event, whether or not the event repaints.
TEST_F(ShellTest, LoadingRepaintsWhenTheFlagChangesOrTheLoadFinished) {
    start();
    struct Case {
        bool loading;
        bool repaint;
    };
    // Traced from a slot that is not loading: true repaints because the flag changed, true again
    // does not, false repaints because it changed, and false again still repaints because a
    // finished load repaints by itself.
    const Case cases[] = {{true, true}, {true, false}, {false, true}, {false, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(app->apply_webview_event(Loading{0, c.loading}), c.repaint);
        EXPECT_EQ(app->webviews.slots[0].loading, c.loading);
    }
    // Slot 7 is out of range and is ignored.
    EXPECT_FALSE(app->apply_webview_event(Loading{7, true}));
}

// A page shortcut arrives twice, as a copy in the web-view channel and as a wake-up event carrying
// the same key, and only the channel copy is acted on, so the view changes once.
TEST_F(ShellTest, PageShortcutChangesTheViewOnceAndTheWakeUpChangesNothing) {
    start();
    const WebViewEvent key = Shortcut{"2"};
    // What a page's callback does: the channel copy and the wake-up.
    app->webviews.event_sender.send(key);
    (void)app->event_proxy.send_event(app_event::WebView{key});
    // The wake-up is delivered first, and the view staying the grid shows it applies nothing by
    // itself.
    loop().deliver_user_wake(*app);
    EXPECT_EQ(app->view, ViewMode{ViewGrid{}});
    // Draining applies the key, and "2" maximises slot index 1, so the digit counts slots from
    // one.
    EXPECT_TRUE(app->drain_webview_events());
    EXPECT_EQ(app->view, ViewMode{ViewMaximized{1}});
    // The channel is empty now, so a second drain has nothing to apply and reports false.
    EXPECT_FALSE(app->drain_webview_events());
    // An empty key matches no shortcut and asks for no repaint.
    EXPECT_FALSE(app->apply_webview_event(Shortcut{""}));
}

// Each capture test starts with one saved login for slot 0 and one declined login for slot 1; the
// number in SavedCredential and CredentialKey is the slot index plus one, as the cases show, where
// key 2 blocks a slot-1 capture.
class CaptureTest : public ShellTest {
protected:
    void SetUp() override {
        start();
        app->credentials = {{1, "https://velmarch.com", "ana", "segredo"}};
        // The slots' reported addresses play no part: a redirect can name any.
        for (std::size_t slot = 0; slot < 4; ++slot) {
            app->webviews.slots[slot].url = "https://velmarch.com/play";
        }
        app->declined_credentials.insert(CredentialKey{2, "https://velmarch.com", "bia", "x"});
    }
};

constexpr const char* GAME = "https://velmarch.com/play";

// A capture becomes the pending question only when its origin equals the sending document's origin
// (scheme, host and port), the slot exists, the password is not empty, and neither a saved login
// nor a declined key matches it. Origin and user are trimmed, the origin's case is ignored, and
// the password is kept exactly as typed.
TEST_F(CaptureTest, CapturedLoginBecomesTheQuestionUnlessKnownOrDeclined) {
    struct Case {
        const char* name;
        CredentialCaptured captured;
        std::optional<PendingCredential> question;
    };
    const Case cases[] = {
        {"saved already", {"https://velmarch.com", "ana", "segredo", 0, GAME}, std::nullopt},
        {"saved, spaces and case differ", {" HTTPS://VELMARCH.COM/play ", " ana ", "segredo", 0, GAME},
         std::nullopt},
        {"same login, other slot", {"https://velmarch.com", "ana", "segredo", 2, GAME},
         PendingCredential{"https://velmarch.com", "ana", "segredo", 2}},
        {"new password", {"https://velmarch.com", "ana", "novo", 0, GAME},
         PendingCredential{"https://velmarch.com", "ana", "novo", 0}},
        {"declined", {"https://velmarch.com", "bia", "x", 1, GAME}, std::nullopt},
        {"declined key differs in password", {"https://velmarch.com", "bia", "y", 1, GAME},
         PendingCredential{"https://velmarch.com", "bia", "y", 1}},
        {"declined key differs in user", {"https://velmarch.com", "bia2", "x", 1, GAME},
         PendingCredential{"https://velmarch.com", "bia2", "x", 1}},
        {"declined key differs in origin", {"https://a.example", "bia", "x", 1, "https://a.example/"},
         PendingCredential{"https://a.example", "bia", "x", 1}},
        {"declined key differs in slot", {"https://velmarch.com", "bia", "x", 2, GAME},
         PendingCredential{"https://velmarch.com", "bia", "x", 2}},
        {"trimmed user, password kept",
         {"https://a.example:8443/x", "\u00A0caio ", " p w ", 3, "https://a.example:8443/entrar"},
         PendingCredential{"https://a.example:8443", "caio", " p w ", 3}},
        {"sender given as an origin", {"https://a.example", "eva", "pw", 3, "https://a.example"},
         PendingCredential{"https://a.example", "eva", "pw", 3}},
        {"empty password", {"https://velmarch.com", "dani", "", 0, GAME}, std::nullopt},
        {"blank origin", {"   ", "dani", "pw", 0, GAME}, std::nullopt},
        {"slot 4", {"https://velmarch.com", "dani", "pw", 4, GAME}, std::nullopt},
        // What a hostile page tries: the slot's address names the game
        // (a redirect), the document that speaks is another site's.
        {"claimed for the slot's address by another site's document",
         {"https://velmarch.com", "dani", "pw", 0, "https://evil.example/redirecting"}, std::nullopt},
        {"claimed for another site than its sender", {"https://evil.example", "dani", "pw", 0, GAME},
         std::nullopt},
        {"same host, other port than its sender",
         {"https://a.example", "caio", "pw", 3, "https://a.example:8443/entrar"}, std::nullopt},
        {"no sender known", {"https://velmarch.com", "dani", "pw", 0, ""}, std::nullopt},
        {"opaque sender origin", {"null", "dani", "pw", 0, "null"}, std::nullopt},
        {"sender without a host", {"about:blank", "dani", "pw", 0, "about:blank"}, std::nullopt},
    };
    for (const Case& c : cases) {
        // Each case starts with no question and a zero refresh count, so one case's outcome cannot
        // carry into the next.
        app->pending_credential.reset();
        app->webviews.slots[0].bounds_refresh = 0;
        // The return value says whether a question was set, and only then is slot 0's placement
        // refreshed, raising the count to 2.
        EXPECT_EQ(app->apply_webview_event(c.captured), c.question.has_value()) << c.name;
        EXPECT_EQ(app->pending_credential, c.question) << c.name;
        // The prompt bar moves the slots.
        EXPECT_EQ(app->webviews.slots[0].bounds_refresh, c.question ? 2 : 0) << c.name;
    }
}

// Finds the save-password question by its caption, which starts with a bracketed window label such
// as "[Janela 1]", and returns null when no such item is drawn.
const ProbeItem* question_in(const UiProbe& probe) {
    for (const ProbeItem& item : probe.items()) {
        if (item.caption.starts_with("[")) return &item;
    }
    return nullptr;
}

// The user's own click on a control of the interface, through window events.
void click(fake::FakeEventLoop& loop, App& app, const ProbeItem& item) {
    // The cursor moves to the centre of the item's rectangle before the left button is pressed and
    // released, so both land on that control.
    loop.deliver_window_event(app, platform::CursorMoved{item.rect.x + item.rect.width * 0.5,
                                                         item.rect.y + item.rect.height * 0.5});
    loop.deliver_window_event(app, platform::MouseInput{platform::MouseButton::Left, true});
    loop.deliver_window_event(app, platform::MouseInput{platform::MouseButton::Left, false});
}

// Slot 0 sends 1 + 2000 + 1 logins and slot 1 sends 667, one for every third i from 0 to 1999; all
// are drained within two frames, and only the last becomes the question.
TEST_F(CaptureTest, AFloodOfLoginsShowsOneQuestionThatOneClickDismisses) {
    real_interface = true;
    // A page posts logins without end, one of them with a 50 MB user name;
    // another slot posts too.
    const std::string huge_name(50U << 20U, 'n');
    app->webviews.event_sender.send(
        CredentialCaptured{"https://a.example", "ana", "primeira", 0, "https://a.example/"});
    for (int i = 0; i < 2000; ++i) {
        app->webviews.event_sender.send(
            CredentialCaptured{"https://a.example", i == 1000 ? huge_name : "ana" + std::to_string(i),
                               "pw" + std::to_string(i), 0, "https://a.example/"});
        if (i % 3 == 0) {
            app->webviews.event_sender.send(
                CredentialCaptured{"https://b.example", "bia", "x" + std::to_string(i), 1, "https://b.example/"});
        }
    }
    app->webviews.event_sender.send(CredentialCaptured{"https://a.example", huge_name, "ultima", 0, "https://a.example/"});
    frame();
    frame();
    // The password "ultima" shows that each capture replaced the one before it, so the latest wins
    // even after a 50 MB user name has passed through.
    ASSERT_TRUE(app->pending_credential.has_value());
    EXPECT_EQ(app->pending_credential->password, "ultima");
    EXPECT_FALSE(app->webview_events.try_receive().has_value());
    const ProbeItem* question = question_in(probe);
    ASSERT_NE(question, nullptr);
    // The caption cuts the user name to its first 40 characters plus "...", names only the host,
    // and labels slot 0 as "Janela 1".
    EXPECT_EQ(question->caption,
              "[Janela 1] Deseja salvar a senha de \"" + std::string(40, 'n') + "...\" em a.example?");
    const ProbeItem* later = probe.find("Agora não");
    ASSERT_NE(later, nullptr);

    click(loop(), *app, *later);
    for (int i = 0; i < 4; ++i) frame();
    EXPECT_FALSE(app->pending_credential.has_value());
    EXPECT_EQ(question_in(probe), nullptr);
    EXPECT_EQ(probe.find("Agora não"), nullptr);
    // The declined set keeps the full login, not the cut caption text, under number 1 for slot 0.
    EXPECT_TRUE(app->declined_credentials.contains(CredentialKey{1, "https://a.example", huge_name, "ultima"}));

    // The next login, from anywhere, is asked about again.
    app->webviews.event_sender.send(CredentialCaptured{"https://b.example", "bia", "nova", 1, "https://b.example/"});
    // A different login after the decline is asked about again and labelled by its own slot.
    frame();
    frame();
    ASSERT_NE(question_in(probe), nullptr);
    EXPECT_EQ(question_in(probe)->caption, "[Janela 2] Deseja salvar a senha de \"bia\" em b.example?");
}

// A newer login from another slot replaces the pending question, while repeats of it, declined
// logins and saved logins leave it alone; saving writes the login both to the in-memory list and
// to storage.
TEST_F(CaptureTest, LaterLoginFromAnotherSlotReplacesTheQuestionAndIsTheOneSaved) {
    real_interface = true;
    // drain_after queues the logins, zeroes slot 0's refresh count after sending, then drains, so
    // the count reflects only that drain.
    const auto drain_after = [this](std::vector<CredentialCaptured> logins) {
        for (CredentialCaptured& login : logins) app->webviews.event_sender.send(std::move(login));
        app->webviews.slots[0].bounds_refresh = 0;
        return app->drain_webview_events();
    };
    const CredentialCaptured first{"https://a.example", "ana", "um", 0, "https://a.example/entrar"};
    EXPECT_TRUE(drain_after({first}));
    frame();
    ASSERT_NE(question_in(probe), nullptr);
    EXPECT_EQ(question_in(probe)->caption, "[Janela 1] Deseja salvar a senha de \"ana\" em a.example?");

    // Typed in slot 2 while slot 1's question shows.
    EXPECT_TRUE(drain_after({{"https://b.example", "bia", "dois", 1, "https://b.example/"}}));
    const PendingCredential later{"https://b.example", "bia", "dois", 1};
    EXPECT_EQ(app->pending_credential, later);
    // The prompt bar may have moved: the slots are placed again.
    EXPECT_EQ(app->webviews.slots[0].bounds_refresh, 2);
    frame();
    ASSERT_NE(question_in(probe), nullptr);
    EXPECT_EQ(question_in(probe)->caption, "[Janela 2] Deseja salvar a senha de \"bia\" em b.example?");

    // The same login again, a declined one and a saved one leave it alone.
    EXPECT_FALSE(drain_after({{"https://b.example", "bia", "dois", 1, "https://b.example/x"},
                              {"https://velmarch.com", "bia", "x", 1, GAME},
                              {"https://velmarch.com", "ana", "segredo", 0, GAME}}));
    // The repeat differs only in its sender's path, which has the same origin, so it matches the
    // pending question; none of the three sets a question, so the drain returns false and the
    // count stays 0.
    EXPECT_EQ(app->pending_credential, later);
    EXPECT_EQ(app->webviews.slots[0].bounds_refresh, 0);

    // Saving appends the pending login under number 2, for slot 1, after the existing one, and a
    // fresh CredentialStorage reads back the same list.
    const ProbeItem* save = probe.find("Salvar senha");
    ASSERT_NE(save, nullptr);
    click(loop(), *app, *save);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(app->pending_credential.has_value());
    const std::vector<SavedCredential> expected{{1, "https://velmarch.com", "ana", "segredo"},
                                                {2, "https://b.example", "bia", "dois"}};
    EXPECT_EQ(app->credentials, expected);
    EXPECT_EQ(CredentialStorage().load(), expected);
}

}  // namespace
}  // namespace brindova::testing
