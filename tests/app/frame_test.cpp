// When a frame asks for the next one, and how long the loop may sleep.

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>

#include "app/window_title.h"
#include "shell_fixture.h"

namespace brindova::testing {
namespace {

// WaitForEvent has no deadline, so the loop sleeps until some event arrives.
bool waits_without_limit(const fake::FakeEventLoop& loop) {
    return std::holds_alternative<platform::WaitForEvent>(loop.control_flow());
}

// The loop asked for a frame at once and sleeps no longer than the bound.
bool wakes_for_a_frame(const fake::FakeEventLoop& loop, const fake::FakeWindow& window) {
    return std::holds_alternative<platform::WaitUntil>(loop.control_flow()) && window.redraw_pending();
}

// Slot 2 is closed before the first resume so that resume can be seen to skip it.
TEST_F(ShellTest, FirstResumeOpensWindowCreatesOpenSlotsAndStartsACheck) {
    start(false);
    app->config.slots[2].active = false;
    loop().deliver_resumed(*app);
    const auto& attributes = window().attributes();
    EXPECT_EQ(attributes.title, window_title());
    EXPECT_TRUE(attributes.maximized);
    EXPECT_EQ(attributes.inner_size, (platform::LogicalSize{1366.0, 820.0}));
    EXPECT_EQ(attributes.min_inner_size, (platform::LogicalSize{960.0, 600.0}));
    ASSERT_TRUE(attributes.icon.has_value());
    // The icon's pixel data must hold exactly 16384 entries.
    EXPECT_EQ(attributes.icon->rgba.size(), 16384u);
    // One browser for each open slot: four slots with slot 2 closed gives three.
    EXPECT_EQ(backend.browsers().size(), 3u);
    EXPECT_FALSE(app->webviews.slots[2].webview);
    // Half the window at scale 1, shown, zoom 0.5.
    EXPECT_EQ(app->webviews.slots[0].applied_bounds, (LogicalRect{0.0f, 28.0f, 683.0f, 410.0f}));
    // The zoom is applied together with the bounds, before any frame has run.
    EXPECT_EQ(app->webviews.slots[0].applied_zoom, 0.5);
    // The first resume starts one update check and asks for the first frame.
    EXPECT_EQ(checks_started, 1);
    EXPECT_TRUE(window().redraw_pending());

    // A second resume opens no second window, creates no browsers and starts no check.
    loop().deliver_resumed(*app);
    EXPECT_EQ(loop().window_creation_attempts(), 1u);
    EXPECT_EQ(backend.browsers().size(), 3u);
    EXPECT_EQ(checks_started, 1);
}

TEST_F(ShellTest, NextFrameIsRequestedOnlyForActionsRepaintNowOrShownSlotsStillToPlace) {
    start();
    struct Case {
        const char* name;
        UiActions actions;
        bool invalidate;
        bool gui_repaint_now;
        bool requested;
    };
    // Each case starts settled with no redraw pending; only the one input marked true may set a
    // new request. Slot 7 is beyond the four slots, yet the action alone still asks for a frame.
    const Case cases[] = {
        {"nothing to do", {}, false, false, false},
        {"an ignored action", {action(UiActionKind::ReloadSlot, 7)}, false, false, true},
        {"shown slots still to place", {}, true, false, true},
        {"the GUI asks for a repaint now", {}, false, true, true},
    };
    for (const Case& c : cases) {
        // settle() runs three frames so every forced placement is used up, and the request taken
        // next clears whatever those frames left behind.
        settle();
        (void)window().take_redraw_request();
        if (c.invalidate) app->webviews.invalidate_layout();
        // The scripted frame root resets this flag through std::exchange, so it affects only this
        // frame.
        next_repaint_requested = c.gui_repaint_now;
        frame(c.actions);
        EXPECT_EQ(window().redraw_pending(), c.requested) << c.name;
    }
}

TEST_F(ShellTest, LoopSleepsWithoutLimitOnceOnlyHiddenSlotsCountDown) {
    start();
    maximize(0);
    settle();
    app->webviews.invalidate_layout();  // shown slot 0 gets 2
    app->webviews.slots[1].bounds_refresh = 2;  // hidden: must not keep the loop awake
    (void)window().take_redraw_request();
    // Slot 0 is shown and still owed placements, so the loop wakes with a deadline and asks for a
    // frame.
    loop().deliver_about_to_wait(*app);
    EXPECT_TRUE(wakes_for_a_frame(loop(), window()));

    // Two frames use up slot 0's two placements, 2 to 1 to 0.
    frame();
    frame();
    EXPECT_EQ(app->webviews.slots[0].bounds_refresh, 0);
    EXPECT_FALSE(window().redraw_pending());
    loop().deliver_about_to_wait(*app);
    // Slot 1 still counts 2 but is hidden, so the loop sleeps without a deadline.
    EXPECT_TRUE(waits_without_limit(loop()));
    EXPECT_FALSE(window().redraw_pending());
}

TEST_F(ShellTest, MinimisedWindowLetsTheLoopSleepUntilItIsRestored) {
    start();
    settle();
    // Minimising reports a zero size; no frame can place a slot until the
    // window is restored, so waking for the pending places would only spin.
    window().set_inner_size({0, 0});
    loop().deliver_window_event(*app, platform::Resized{{0, 0}});
    // Each round lets the loop decide and runs a frame only if one was asked for; within three
    // rounds the asking must stop.
    for (int i = 0; i < 3; ++i) {
        loop().deliver_about_to_wait(*app);
        if (window().take_redraw_request()) frame();
    }
    EXPECT_TRUE(waits_without_limit(loop()));
    EXPECT_FALSE(window().redraw_pending());

    // Restoring the size is a resize, which owes every shown slot more placements.
    window().set_inner_size({1366, 820});
    loop().deliver_window_event(*app, platform::Resized{{1366, 820}});
    (void)window().take_redraw_request();
    loop().deliver_about_to_wait(*app);
    EXPECT_TRUE(wakes_for_a_frame(loop(), window()));
    frame();
    frame();
    // The calls were cleared by settle(), so these two placements are all there are: the zero-size
    // phase placed nothing.
    EXPECT_EQ(browser(0).count(fake::BrowserCallKind::SetBounds), 2u);
}

TEST_F(ShellTest, AboutToWaitAppliesQueuedEventsAndWakesForThoseThatWantARepaint) {
    start();
    settle();
    (void)window().take_redraw_request();
    // A load start in a grid slot: the loading flag changed.
    browser(2).page_load(platform::PageLoadKind::Started, "https://velmarch.com/play");
    // about_to_wait drains the browser's queued events before it decides how long to sleep.
    loop().deliver_about_to_wait(*app);
    EXPECT_TRUE(app->webviews.slots[2].loading);
    const auto* until = std::get_if<platform::WaitUntil>(&loop().control_flow());
    ASSERT_NE(until, nullptr);
    // A repaint is wanted, so the deadline falls within one 16 ms frame of the real clock.
    EXPECT_LE(until->deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(16));
    EXPECT_TRUE(window().redraw_pending());

    (void)window().take_redraw_request();
    // A navigation in a grid slot wants no repaint.
    browser(2).navigation_starting("https://velmarch.com/next");
    loop().deliver_about_to_wait(*app);
    EXPECT_TRUE(waits_without_limit(loop()));
    EXPECT_FALSE(window().redraw_pending());
    // A navigation event writes the new address into the slot's settings even though it needs no
    // repaint.
    EXPECT_EQ(app->config.slots[2].url, "https://velmarch.com/next");
}

TEST_F(ShellTest, MinimisedWindowAppliesEventsButDrawsNothing) {
    start();
    settle();
    // The size shrinks to zero with no Resized event, so the frame itself must notice the empty
    // window.
    window().set_inner_size({0, 0});
    const int frames_before = frames_run;
    browser(0).navigation_starting("https://velmarch.com/elsewhere");
    (void)window().take_redraw_request();
    frame({action(UiActionKind::ShowGrid)});
    EXPECT_EQ(app->webviews.slots[0].url, "https://velmarch.com/elsewhere");
    // The frame root never ran, so the ShowGrid action it would have returned never reached the
    // app; queued browser events were still applied.
    EXPECT_EQ(frames_run, frames_before);
    EXPECT_FALSE(window().redraw_pending());
}

TEST_F(ShellTest, MaximisedSlotIsPlacedThenFocusedInTheFollowingFrame) {
    start();
    settle();
    // The first frame switches the view and records the focus request, but the layouts are still
    // the grid, so focusing waits.
    frame({action(UiActionKind::MaximizeSlot, 1)});
    EXPECT_EQ(app->focus_request, 1u);
    EXPECT_EQ(browser(1).count(fake::BrowserCallKind::Focus), 0u);
    // From now on the frame root lays slot 1 out maximised, as the interface would after the
    // switch.
    next_layouts = maximized_layouts(1);
    frame();
    const std::vector<std::string> log = browser(1).call_log();
    ASSERT_FALSE(log.empty());
    // Slot 1 is placed first and focused last in the same frame; slot 0's first call hides it.
    EXPECT_EQ(log.back(), "focus()");
    EXPECT_EQ(browser(1).count(fake::BrowserCallKind::SetBounds), 1u);
    EXPECT_EQ(browser(0).call_log().front(), "set_visible(false)");
    // The request is used up once the focus call is made.
    EXPECT_FALSE(app->focus_request.has_value());
}

TEST_F(ShellTest, FocusRequestLapsesWhenTheViewChangedMeanwhile) {
    start();
    settle();
    // The view is still the grid, so slot 2 is not the maximised slot and the request is dropped
    // without any call.
    app->focus_request = 2;  // but the view is the grid
    frame();
    EXPECT_EQ(browser(2).count(fake::BrowserCallKind::Focus), 0u);
    EXPECT_FALSE(app->focus_request.has_value());
}

TEST_F(ShellTest, SurfaceFollowsTheWindowSizeAndFramesArePresented) {
    start();
    frame();
    auto& surface = fake::FakeBackend::fake_of(*app->surface);
    EXPECT_EQ(surface.size(), window().inner_size());
    // The first frame sizes the surface to the window's inner size; a frame at the same size does
    // not resize it again.
    EXPECT_EQ(surface.resize_count(), 1u);
    EXPECT_GE(surface.present_count(), 1u);
    frame();
    EXPECT_EQ(surface.resize_count(), 1u);
    // Only a real size change, here to 1000 x 700, makes the second resize.
    window().set_inner_size({1000, 700});
    frame();
    EXPECT_EQ(surface.size(), (platform::PhysicalSize{1000, 700}));
    EXPECT_EQ(surface.resize_count(), 2u);
}

// The renderer leaves unchanged tiles alone; a buffer that lost its pixels
// in place (same size, same address) must still be painted whole.
TEST_F(ShellTest, ABufferThatLostItsPixelsInPlaceIsPaintedWhole) {
    start();
    frame();
    auto& surface = fake::FakeBackend::fake_of(*app->surface);
    // A copy of the first frame's pixels and the buffer's address, to compare against after the
    // buffer is renewed.
    const std::vector<std::uint32_t> painted(surface.pixels().begin(), surface.pixels().end());
    const std::uint32_t* address = surface.pixels().data();
    frame();
    ASSERT_TRUE(std::ranges::equal(surface.pixels(), painted)) << "the same frame twice";

    // Resizing to the same size renews the buffer in place; the next assertion proves the address
    // is unchanged.
    ASSERT_TRUE(surface.resize(surface.size()).ok());
    ASSERT_EQ(surface.pixels().data(), address) << "the new buffer should take the old one's place";
    const std::size_t presents = surface.present_count();
    frame();
    EXPECT_TRUE(std::ranges::equal(surface.pixels(), painted)) << "only part of the frame was painted again";
    EXPECT_EQ(surface.present_count(), presents + 1);
    const platform::PhysicalSize size = surface.size();
    // The damage reported to the presenter covers the whole surface, from 0,0 to its width and
    // height.
    EXPECT_EQ(surface.last_damage(), (std::vector<platform::PixelRect>{
                                         {0, 0, static_cast<std::int32_t>(size.width), static_cast<std::int32_t>(size.height)}}));
}

TEST_F(ShellTest, FirstFrameDrawsGlyphsFromTheFontAtlas) {
    // The first frame must already sample the uploaded atlas: drawn with an
    // unknown texture every glyph would be a solid box until a later frame.
    draw_in_frame = [] {
        ImGui::SetNextWindowPos({20.0f, 40.0f});
        ImGui::SetNextWindowSize({400.0f, 100.0f});
        ImGui::Begin("glyphs", nullptr, ImGuiWindowFlags_NoDecoration);
        ImGui::TextUnformatted("Olá, Brindova! ×");
        ImGui::End();
    };
    start();
    frame();
    const auto& surface = fake::FakeBackend::fake_of(*app->surface);
    const std::vector<std::uint32_t> first = surface.presented_pixels();
    frame();
    frame();
    // The first frame must match the third, when the atlas has surely been in use.
    EXPECT_TRUE(first == surface.presented_pixels());
    // And the text is there at all: the window's fill is not all it shows.
    const std::uint32_t width = surface.presented_size().width;
    // Pixel (395, 45) is inside the window, which spans x 20 to 420 and y 40 to 140, but right of
    // where the text runs, so it shows only the fill.
    const std::uint32_t fill = first[std::size_t{45} * width + 395];
    std::size_t differing = 0;
    // This strip, x 20 to 200 and y 40 to 60, is where the text line starts; more than 50 pixels
    // unlike the fill means glyphs were drawn.
    for (std::uint32_t y = 40; y < 60; ++y) {
        for (std::uint32_t x = 20; x < 200; ++x) {
            if (first[std::size_t{y} * width + x] != fill) ++differing;
        }
    }
    EXPECT_GT(differing, 50u);
}

TEST_F(ShellTest, PixelBufferThatCannotBeResizedEndsTheProgramWithoutSaving) {
    start();
    fake::FakeBackend::fake_of(*app->surface).fail_resize("sem memória");
    // The eco toggle changes the settings, so the frame would save them if the resize had not
    // failed first.
    frame({action(UiActionKind::ToggleEcoMode)});
    ASSERT_TRUE(app->fatal_error().has_value());
    // The message is a fixed prefix, a colon, then the surface's own error text.
    EXPECT_EQ(*app->fatal_error(), "Falha ao redimensionar o buffer de pixels: sem memória");
    EXPECT_TRUE(loop().exit_called());
    // No settings file is written on this fatal path.
    EXPECT_FALSE(config_file_exists());
}

}  // namespace
}  // namespace brindova::testing
