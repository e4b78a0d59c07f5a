/*
 * Measures how fast pages run their animation frames and timers in three cases: while the window
 * is minimised, while the web view widget is hidden, and in each performance mode of a
 * cross-origin frame with the page script injected. The pages post cumulative counts stamped with
 * their own clock every 250 ms. parse_count reads these back from the fixture's messages, and
 * pace_since turns the first and last of them into rates per second.
 */
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <cstdio>
#include <optional>
#include <string>

#include "assets/page_script.h"
#include "backend_fixture.h"
#include "screen.h"

using namespace brindova::platform;
using namespace std::chrono_literals;

namespace {

// A game-like page: a chain of animation frames and a chain of 50 ms
// timeouts, whose counts it reports with its own clock.
const char* const COUNTING_PAGE = R"(<body style="margin:0;background:#43a047"><script>
let frames = 0;
let timeouts = 0;
const frame = () => { frames++; requestAnimationFrame(frame); };
requestAnimationFrame(frame);
const timeout = () => { timeouts++; setTimeout(timeout, 50); };
timeout();
setInterval(() => window.ipc.postMessage(['count', frames, timeouts, Math.round(performance.now()),
                                          document.visibilityState].join(':')), 250);
</script></body>)";

struct Count {
    double frames = 0;
    double timeouts = 0;
    double at_ms = 0;
    std::string visibility;
};

// "count:120:40:2034:visible" parses into 120 frames, 40 timeouts, 2034 ms and "visible"; any
// other message gives nullopt. %63s stops at whitespace, so the last field must contain none.
std::optional<Count> parse_count(const std::string& message) {
    Count count;
    char visibility[64] = {};
    if (std::sscanf(message.c_str(), "count:%lf:%lf:%lf:%63s", &count.frames, &count.timeouts, &count.at_ms,
                    visibility) != 4) {
        return std::nullopt;
    }
    count.visibility = visibility;
    return count;
}

struct Pace {
    double frames_per_second = 0;
    double timeouts_per_second = 0;
    std::string visibility;
};

// The pace between the first count reported after `from` and the last one.
std::optional<Pace> pace_since(const std::vector<std::string>& messages, std::size_t from) {
    std::optional<Count> first;
    std::optional<Count> last;
    for (std::size_t i = from; i < messages.size(); ++i) {
        if (auto count = parse_count(messages[i])) {
            if (!first) first = count;
            last = count;
        }
    }
    // Needs a span of at least one second between the first and last count. With 100 frames at
    // 1000 ms and 280 at 4000 ms, the span is 3 s and the pace is 60 frames a second.
    if (!first || !last || last->at_ms - first->at_ms < 1000) return std::nullopt;
    const double seconds = (last->at_ms - first->at_ms) / 1000.0;
    return Pace{(last->frames - first->frames) / seconds, (last->timeouts - first->timeouts) / seconds,
                last->visibility};
}

std::string describe(const std::optional<Pace>& pace) {
    if (!pace) return "no counts";
    return std::to_string(pace->frames_per_second) + " frames/s, " + std::to_string(pace->timeouts_per_second) +
           " timeouts/s, " + pace->visibility;
}

// Returns the first toplevel with this title that holds a WebKitWebView among the children of its
// direct child, matching by type name, or nullptr if there is none.
GtkWidget* first_web_view(const std::string& title) {
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
        const gchar* window_title = gtk_window_get_title(GTK_WINDOW(item->data));
        if (window_title == nullptr || title != window_title) continue;
        GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(item->data));
        GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
        for (GList* child = children; child != nullptr; child = child->next) {
            if (std::string_view(G_OBJECT_TYPE_NAME(child->data)) == "WebKitWebView") {
                found = GTK_WIDGET(child->data);
                break;
            }
        }
        g_list_free(children);
    }
    g_list_free(toplevels);
    return found;
}

}  // namespace

using PagePaceTest = BackendFixture;

TEST_F(PagePaceTest, PagesKeepTheirPaceWhileTheWindowIsMinimised) {
    server_.set_page("/count.html", COUNTING_PAGE);
    create_browser(server_.url("/count.html"), LogicalBounds{0, 0, 300, 200});
    driver_.wait_for("page shown", [this] { return window_shows(150, 100, 0x43A047u); });
    std::size_t minimised_from = 0;
    // Without a window manager an unmapped toplevel counts as minimised,
    // as it does when a window manager iconifies it.
    driver_.step("minimise", [&] {
        ASSERT_TRUE(run_command("xdotool search --name " + title_ + " windowunmap --sync"));
    }, [&] {
        // Updated on every poll, so it ends as the message count at the moment the window is first
        // seen minimised, and only later counts enter the pace.
        minimised_from = messages_.size();
        return toplevel_minimised(title_);
    });
    // A 3.5 s pause yields about 14 reports, enough for the one-second span that pace_since needs.
    driver_.pause(3500ms);
    std::optional<Pace> minimised;
    driver_.step("restore", [&] {
        // Measured before the window is mapped again, so no counts from the restored window enter
        // it.
        minimised = pace_since(messages_, minimised_from);
        ASSERT_TRUE(run_command("xdotool search --name " + title_ + " windowmap --sync"));
    }, [this] { return !toplevel_minimised(title_) && window_shows(150, 100, 0x43A047u); });
    run();

    ASSERT_TRUE(minimised) << "no counts while minimised";
    // Shown, the page runs about 60 frames and 20 timeouts a second; WebKit's
    // hidden pages run no frames and one timeout a second.
    EXPECT_GT(minimised->frames_per_second, 15) << describe(minimised);
    EXPECT_GT(minimised->timeouts_per_second, 8) << describe(minimised);
    EXPECT_EQ(minimised->visibility, "visible");
}

TEST_F(PagePaceTest, TimersOfAPageTheEngineHidesKeepTheirPace) {
    server_.set_page("/count.html", COUNTING_PAGE);
    create_browser(server_.url("/count.html"), LogicalBounds{0, 0, 300, 200});
    driver_.wait_for("page shown", [this] { return window_shows(150, 100, 0x43A047u); });
    std::size_t hidden_from = 0;
    GtkWidget* view = nullptr;
    driver_.step("unmap the view", [&] {
        view = first_web_view(title_);
        ASSERT_NE(view, nullptr);
        gtk_widget_hide(view);
        hidden_from = messages_.size();
    }, [&] { return messages_.size() > hidden_from && messages_.back().ends_with(":hidden"); });
    driver_.pause(3000ms);
    std::optional<Pace> hidden;
    driver_.step("show again", [&] {
        hidden = pace_since(messages_, hidden_from + 1);
        gtk_widget_show(view);
    }, [this] { return window_shows(150, 100, 0x43A047u); });
    run();

    ASSERT_TRUE(hidden) << "no counts while hidden";
    EXPECT_EQ(hidden->visibility, "hidden");
    EXPECT_GT(hidden->timeouts_per_second, 8) << describe(hidden);
}

TEST_F(PagePaceTest, PageScriptRunsInFramesAndTheProgramsModeReachesThem) {
    // The frame is of another origin and has no bridge: it reports its
    // frames and the id of its last frame request (the page script's own
    // ids start above 900000) to the top document, which posts them.
    server_.set_page("/top.html", R"(<body style="margin:0;background:#1e88e5"><script>
addEventListener('message', (e) => { if (typeof e.data === 'string') window.ipc.postMessage(e.data); });
</script><iframe src=")" + server_.url("/game.html", "localhost") + R"("></iframe></body>)");
    server_.set_page("/game.html", R"(<script>
let frames = 0;
let id = 0;
const frame = () => { frames++; id = requestAnimationFrame(frame); };
requestAnimationFrame(frame);
setInterval(() => top.postMessage(['count', frames, id, Math.round(performance.now()),
                                   typeof window.__brindovaSetPerf + ':' + typeof window.ipc].join(':'), '*'), 250);
</script>)");
    create_browser(server_.url("/top.html"), LogicalBounds{0, 0, 400, 300}, "profile",
                   std::string(brindova::page_script_source()));
    driver_.wait_for("frame counting", [this] { return has_message_starting("count:"); });
    std::map<std::string, std::optional<Pace>> paces;
    std::map<std::string, double> last_ids;
    // The frame reports its last frame request's id where the counting page
    // reports its timeouts.
    const auto last_id = [this] { return parse_count(messages_.back()).value_or(Count{}).timeouts; };
    std::size_t from = 0;
    // Each mode's step first records the pace and last id of the mode before it, hidden before
    // full and full before grid_eco. It then switches the mode and marks where the new mode's
    // reports start. done is null, so each step ends at once, and the pause that follows gives the
    // mode 3 s.
    for (const std::string mode : {"hidden", "full", "grid_eco"}) {
        // mode is captured by copy because the loop variable ends with each pass. The other locals
        // are captured by reference and stay alive until run() has returned.
        driver_.step("mode " + mode, [&, mode] {
            if (mode != "hidden") {
                const std::string previous = mode == "full" ? "hidden" : "full";
                // The first two reports after the switch are skipped, so the pace covers only the
                // new mode.
                paces[previous] = pace_since(messages_, from + 2);
                last_ids[previous] = last_id();
            }
            ASSERT_TRUE(browsers_[0]
                            ->evaluate_script("window.__brindovaSetPerf && window.__brindovaSetPerf('" + mode +
                                              "', true);")
                            .ok());
            from = messages_.size();
        }, nullptr);
        driver_.pause(3000ms);
    }
    // The last mode has no following step to record it, so this step does.
    driver_.step("last", [&] {
        paces["grid_eco"] = pace_since(messages_, from + 2);
        last_ids["grid_eco"] = last_id();
    }, nullptr);
    run();

    ASSERT_TRUE(paces["hidden"] && paces["full"] && paces["grid_eco"])
        << describe(paces["hidden"]) << " / " << describe(paces["full"]) << " / " << describe(paces["grid_eco"]);
    EXPECT_EQ(paces["full"]->visibility, "function:undefined") << "page script in the frame, bridge not";
    // WebKit runs a frame of another origin that was never clicked at about
    // 30 frames a second, so the full mode shows in the ids rather than the pace.
    EXPECT_GT(last_ids["hidden"], 900000);
    EXPECT_LT(paces["hidden"]->frames_per_second, 4) << describe(paces["hidden"]);
    EXPECT_LT(last_ids["full"], 900000);
    EXPECT_GT(paces["full"]->frames_per_second, 15) << describe(paces["full"]);
    EXPECT_GT(last_ids["grid_eco"], 900000);
    EXPECT_GT(paces["grid_eco"]->frames_per_second, 5) << describe(paces["grid_eco"]);
    EXPECT_LT(paces["grid_eco"]->frames_per_second, 25) << describe(paces["grid_eco"]);
}
