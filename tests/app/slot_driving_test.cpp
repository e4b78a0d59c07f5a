// Driving the slot browsers from the frame's layouts.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/page_scripts.h"
#include "shell_fixture.h"

namespace brindova::testing {
namespace {

using fake::BrowserCallKind;

// Builds the exact performance script expected, so tests can compare call logs with it.
std::string perf(const char* mode, bool eco) {
    return std::string("window.__brindovaSetPerf && window.__brindovaSetPerf('") + mode + "', " +
           (eco ? "true" : "false") + ");";
}

// Builds the guarded login script expected for an origin and a JSON list.
std::string creds(const std::string& origin, const std::string& json) {
    return "window.location.origin === \"" + origin +
           "\" && window.__brindovaSetSavedCreds && window.__brindovaSetSavedCreds(" + json + ");";
}

// A new document commits at `url` and finishes loading.
void load(fake::FakeBrowser& browser, const std::string& url) {
    // A Started load commits the document and a Finished load ends loading; the login push waits
    // for both.
    browser.page_load(platform::PageLoadKind::Started, url);
    browser.page_load(platform::PageLoadKind::Finished, url);
}

std::vector<std::string> scripts_matching(fake::FakeBrowser& browser, const std::string& prefix) {
    std::vector<std::string> found;
    for (const std::string& script : browser.evaluated_scripts()) {
        if (script.starts_with(prefix)) found.push_back(script);
    }
    return found;
}

std::vector<std::string> perf_scripts(fake::FakeBrowser& browser) {
    return scripts_matching(browser, "window.__brindovaSetPerf");
}
std::vector<std::string> creds_scripts(fake::FakeBrowser& browser) {
    return scripts_matching(browser, "window.location.origin");
}

// The bounds of the slot's last place call, or none if no such call was made.
std::optional<platform::LogicalBounds> last_bounds(fake::FakeBrowser& browser) {
    std::optional<platform::LogicalBounds> bounds;
    for (const fake::BrowserCall& call : browser.calls()) {
        if (const auto* set = std::get_if<fake::browser_call::SetBounds>(&call)) bounds = set->bounds;
    }
    return bounds;
}

TEST_F(ShellTest, SteadyLayoutCostsNoBrowserCallOnceRefreshesRan) {
    start();
    // A resize forces two more placements of every shown slot.
    loop().deliver_window_event(*app, platform::Resized{{1366, 820}});
    frame();
    frame();
    const std::size_t calls = backend.browser_call_count();
    for (int i = 0; i < 5; ++i) frame();
    // Once placements are used up, a layout that doesn't change costs no browser call at all.
    EXPECT_EQ(backend.browser_call_count(), calls);
}

TEST_F(ShellTest, ForcedRefreshesPlaceTwiceThenStop) {
    start();
    settle();
    app->webviews.invalidate_layout();
    frame();
    frame();
    frame();
    // Three frames, yet only two placements: the third frame owes nothing.
    EXPECT_EQ(browser(0).count(BrowserCallKind::SetBounds), 2u);
}

TEST_F(ShellTest, ZoomChangesOfAtMostHalfAPercentAreNotApplied) {
    start();
    next_layouts = grid_layouts(0.5);
    settle();
    struct Case {
        double zoom;
        std::size_t calls;
    };
    // Each step compares with the zoom last applied.
    const Case cases[] = {{0.504, 0}, {0.506, 1}, {0.510, 0}, {0.5, 1}};
    for (const Case& c : cases) {
        clear_browser_calls();
        next_layouts[0].zoom = c.zoom;
        frame();
        EXPECT_EQ(browser(0).count(BrowserCallKind::SetZoom), c.calls) << c.zoom;
    }
}

TEST_F(ShellTest, PlaceIsRoundedHalvesAwayFromZeroAndAtLeastOnePoint) {
    start();
    settle();
    struct Case {
        LogicalRect rect;
        platform::LogicalBounds expected;
    };
    // Worked: 10.5 gives 11 and -2.5 gives -3, halves rounding away from zero; 20.4 gives 20; a
    // width of 0.3 rounds to 0 and is raised to 1; a height of 0 also becomes 1; 400.5 gives 401.
    const Case cases[] = {
        {{10.5f, 20.4f, 0.3f, 99.5f}, {11, 20, 1, 100}},
        {{-2.5f, 20.4f, 0.3f, 99.5f}, {-3, 20, 1, 100}},
        {{0.49f, -0.5f, 400.5f, 0.0f}, {0, -1, 401, 1}},
    };
    for (const Case& c : cases) {
        clear_browser_calls();
        next_layouts[0].rect = c.rect;
        frame();
        EXPECT_EQ(last_bounds(browser(0)), c.expected) << c.rect.x;
        ASSERT_TRUE(app->webviews.slots[0].applied_bounds.has_value());
        // The app keeps the unrounded rectangle as the applied place, so later comparisons use the
        // exact layout values.
        EXPECT_EQ(*app->webviews.slots[0].applied_bounds, c.rect);
    }
}

TEST_F(ShellTest, HiddenSlotGetsZoomMuteAndHiddenModeButNoPlace) {
    start();
    settle();
    next_layouts[1].visible = false;
    next_layouts[1].zoom = 0.8;
    next_layouts[1].rect = LogicalRect{5.0f, 5.0f, 50.0f, 50.0f};
    app->config.slots[1].muted = !app->config.slots[1].muted;
    frame();
    // A hidden slot gets calls in this order: hide, low memory target, zoom, mute, then the hidden
    // performance mode. Eco is on in the starting settings, so the flag sent is true.
    EXPECT_EQ(browser(1).call_log(),
              (std::vector<std::string>{"set_visible(false)", "set_memory_target(low)", "set_zoom(0.8)",
                                        std::string("set_muted(") + (app->config.slots[1].muted ? "true" : "false") + ")",
                                        "evaluate_script(" + perf("hidden", true) + ")"}));
    clear_browser_calls();
    next_layouts[1].rect = LogicalRect{9.0f, 9.0f, 90.0f, 90.0f};
    frame();
    // Moving a hidden slot sends no place call, and its applied place does not follow the layout.
    EXPECT_EQ(browser(1).count(BrowserCallKind::SetBounds), 0u);
    EXPECT_FALSE(app->webviews.slots[1].applied_bounds == next_layouts[1].rect);
}

TEST_F(ShellTest, SlotShownAgainIsPlacedThreeTimesOverTwoFrames) {
    start();
    next_layouts[2].visible = false;
    settle();
    next_layouts[2].visible = true;
    frame();
    // Showing the slot again sends one visibility call, one memory target call and two placements
    // in the first frame.
    EXPECT_EQ(browser(2).count(BrowserCallKind::SetVisible), 1u);
    EXPECT_EQ(browser(2).count(BrowserCallKind::SetMemoryTarget), 1u);
    EXPECT_EQ(browser(2).count(BrowserCallKind::SetBounds), 2u);
    frame();
    // A third placement comes in the second frame and none after it.
    EXPECT_EQ(browser(2).count(BrowserCallKind::SetBounds), 3u);
    frame();
    EXPECT_EQ(browser(2).count(BrowserCallKind::SetBounds), 3u);
}

TEST_F(ShellTest, PerformanceModeFollowsViewAndEcoMode) {
    start();
    // An empty expectation means no performance script is sent to that slot.
    const std::string none;  // unchanged: nothing sent
    struct Case {
        const char* name;
        ViewMode view;
        bool eco_mode;
        SlotLayouts layouts;
        std::array<std::string, 4> expected;
    };
    // The cases run in order, and each compares with what earlier cases sent. In the fourth case
    // slot 1 already has ('full', false) from being maximised, so nothing is resent to it.
    const Case cases[] = {
        {"grid, eco on", ViewGrid{}, true, grid_layouts(),
         {perf("grid_eco", true), perf("grid_eco", true), perf("grid_eco", true), perf("grid_eco", true)}},
        {"maximised 1, eco on", ViewMaximized{1}, true, maximized_layouts(1),
         {perf("hidden", true), perf("full", true), perf("hidden", true), perf("hidden", true)}},
        {"eco toggled while maximised reaches hidden slots", ViewMaximized{1}, false, maximized_layouts(1),
         {perf("hidden", false), perf("full", false), perf("hidden", false), perf("hidden", false)}},
        {"grid, eco off", ViewGrid{}, false, grid_layouts(),
         {perf("full", false), none, perf("full", false), perf("full", false)}},
        {"nothing changed", ViewGrid{}, false, grid_layouts(), {none, none, none, none}},
    };
    for (const Case& c : cases) {
        clear_browser_calls();
        app->view = c.view;
        app->config.eco_mode = c.eco_mode;
        next_layouts = c.layouts;
        frame();
        for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
            const std::vector<std::string> expected =
                c.expected[slot].empty() ? std::vector<std::string>{} : std::vector<std::string>{c.expected[slot]};
            EXPECT_EQ(perf_scripts(browser(slot)), expected) << c.name << ", slot " << slot;
        }
    }
}

class SavedLoginsTest : public ShellTest {
protected:
    // The logins are stored before the first resume, so the browsers exist only after they are in
    // place.
    void SetUp() override {
        start(false);
        // The first field picks the slot, counting from 1: slot 0 matches the entries marked 1 and
        // slot 1 matches the one marked 2.
        app->credentials = {
            {1, "https://velmarch.com", "ana", "um"},
            {2, "https://velmarch.com", "bia", "dois"},
            {1, "https://other.example", "caio", "tres"},
            {1, "https://velmarch.com", "duda", "quatro"},
        };
        loop().deliver_resumed(*app);
    }
};

constexpr const char* GAME = "https://velmarch.com";
const std::string ANA_AND_DUDA =
    "[{\"origin\":\"https://velmarch.com\",\"username\":\"ana\",\"password\":\"um\"},"
    "{\"origin\":\"https://velmarch.com\",\"username\":\"duda\",\"password\":\"quatro\"}]";

TEST_F(SavedLoginsTest, PageGetsOnlyItsOwnOriginsLoginsOfItsSlotOnceItsDocumentCommitted) {
    frame();
    // The first document has not committed: the slots' configured addresses
    // choose nothing.
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) EXPECT_TRUE(creds_scripts(browser(slot)).empty());

    load(browser(0), "https://velmarch.com/play");
    // The host in capitals still matches the game's stored origin, and the script names the origin
    // in lower case.
    load(browser(1), "https://VELMARCH.com/play");
    load(browser(2), "https://third.example/");
    frame();
    EXPECT_EQ(creds_scripts(browser(0)), std::vector<std::string>{creds(GAME, ANA_AND_DUDA)});
    EXPECT_EQ(creds_scripts(browser(1)),
              std::vector<std::string>{creds(
                  GAME, "[{\"origin\":\"https://velmarch.com\",\"username\":\"bia\",\"password\":\"dois\"}]")});
    // A site with no stored logins still gets an empty list behind its own origin guard.
    EXPECT_EQ(creds_scripts(browser(2)), std::vector<std::string>{creds("https://third.example", "[]")});
    EXPECT_TRUE(creds_scripts(browser(3)).empty());
    // The frame input reports saved logins only for the slots whose committed origin has some.
    EXPECT_EQ(last_saved_login_flags, (std::array<bool, 4>{true, true, false, false}));
}

TEST_F(SavedLoginsTest, LoginsWaitWhileLoadingAndGoAfterTheFinishedLoad) {
    browser(0).page_load(platform::PageLoadKind::Started, "https://other.example/login");
    frame();
    frame();
    // Two frames pass while the page is still loading and no logins are sent.
    EXPECT_TRUE(creds_scripts(browser(0)).empty());
    browser(0).page_load(platform::PageLoadKind::Finished, "https://other.example/login");
    frame();
    EXPECT_EQ(creds_scripts(browser(0)),
              std::vector<std::string>{creds(
                  "https://other.example",
                  "[{\"origin\":\"https://other.example\",\"username\":\"caio\",\"password\":\"tres\"}]")});

    // Every finished load re-arms both pushes.
    clear_browser_calls();
    load(browser(0), "https://third.example/");
    frame();
    EXPECT_EQ(creds_scripts(browser(0)), std::vector<std::string>{creds("https://third.example", "[]")});
    // The finished load sends the login list and the performance mode again.
    EXPECT_EQ(perf_scripts(browser(0)), std::vector<std::string>{perf("grid_eco", true)});
}

// A page of another site starts a navigation that is redirected to the
// game's address and never commits there, while it stays live: the slot's
// address names the game, the document is still the other site's.
TEST_F(SavedLoginsTest, ARedirectedAddressNeverChoosesTheLoginsOfTheLiveDocument) {
    fake::FakeBrowser& page = browser(0);
    load(page, "https://evil.example/");
    frame();
    clear_browser_calls();

    EXPECT_TRUE(page.navigation_starting("https://evil.example/go"));
    // The second navigation stands for the redirect; both are let through.
    EXPECT_TRUE(page.navigation_starting("https://velmarch.com/login"));  // redirected
    (void)app->drain_webview_events();
    EXPECT_EQ(app->webviews.slots[0].url, "https://velmarch.com/login");
    // Saving a login re-arms the push; a leaving document gets nothing.
    app->pending_credential = PendingCredential{"https://evil.example", "eva", "pw", 0};
    (void)app->apply_ui_actions({action(UiActionKind::SaveCredential)});
    frame();
    frame();
    // While the navigation is pending, nothing goes out even though the push was re-armed.
    EXPECT_TRUE(creds_scripts(page).empty());

    // The navigation ends without a document (the finish still names the
    // redirected address): the evil document gets its own login, guarded.
    page.page_load(platform::PageLoadKind::Finished, "https://velmarch.com/login");
    frame();
    EXPECT_EQ(creds_scripts(page),
              std::vector<std::string>{creds(
                  "https://evil.example",
                  "[{\"origin\":\"https://evil.example\",\"username\":\"eva\",\"password\":\"pw\"}]")});

    // Once the game's document commits and loads, it gets the game's logins.
    clear_browser_calls();
    EXPECT_TRUE(page.navigation_starting("https://velmarch.com/login"));
    load(page, "https://velmarch.com/login");
    frame();
    // Only after the game's document commits and loads does the game's list go out.
    EXPECT_EQ(creds_scripts(page), std::vector<std::string>{creds(GAME, ANA_AND_DUDA)});
}

TEST_F(SavedLoginsTest, ADocumentWithoutASchemeAndHostGetsNothing) {
    // This login's origin is the text null, and even it must not match a document of that kind.
    app->credentials.push_back({1, "null", "nil", "zero"});
    for (const char* url : {"about:blank", "data:text/html,x", "null"}) {
        clear_browser_calls();
        load(browser(0), url);
        frame();
        EXPECT_TRUE(creds_scripts(browser(0)).empty()) << url;
        // The slot is marked as sent even though nothing went out, so the check is not repeated
        // every frame.
        EXPECT_TRUE(app->webviews.slots[0].credentials_sent) << url << ": not asked again every frame";
    }
}

TEST_F(ShellTest, ReopenedSlotGetsANewBrowserAndBothScripts) {
    start();
    settle();
    fake::FakeBrowser& first = browser(3);
    // Closing takes effect in the next frame, which releases the old browser.
    frame({action(UiActionKind::ToggleSlotActive, 3)});
    frame();
    EXPECT_TRUE(first.released());
    EXPECT_FALSE(app->webviews.slots[3].webview);
    frame({action(UiActionKind::ToggleSlotActive, 3)});
    frame();  // creates
    ASSERT_TRUE(app->webviews.slots[3].webview);
    fake::FakeBrowser& second = browser(3);
    // Reopening creates a new browser object rather than reusing the old one.
    EXPECT_NE(&first, &second);
    frame();  // pushes the mode; the logins wait for the first document
    EXPECT_EQ(perf_scripts(second), std::vector<std::string>{perf("grid_eco", true)});
    EXPECT_TRUE(creds_scripts(second).empty());
    load(second, "https://velmarch.com/play");
    frame();
    // Slot 3 matches no stored login, so its page gets an empty list.
    EXPECT_EQ(creds_scripts(second), std::vector<std::string>{creds(GAME, "[]")});
}

TEST_F(ShellTest, FailingBrowserCallsAreNotRepeated) {
    start();
    // From here on every zoom call and every script call fails with this error.
    backend.fail_browser_calls(BrowserCallKind::SetZoom, "refused");
    backend.fail_browser_calls(BrowserCallKind::EvaluateScript, "refused");
    settle();
    next_layouts[0].zoom = 0.9;
    frame();
    frame();
    EXPECT_EQ(browser(0).count(BrowserCallKind::SetZoom), 1u);
    // The failed zoom still counts as applied, which is why the second frame does not try it
    // again.
    EXPECT_EQ(app->webviews.slots[0].applied_zoom, 0.9);
}

}  // namespace
}  // namespace brindova::testing
