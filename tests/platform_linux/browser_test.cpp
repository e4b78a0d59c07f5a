/*
 * Drives the Linux browser backend end to end through the shared fixture. Each test serves pages
 * from a local server, creates browsers inside the test window, and queues driver steps that act
 * and then wait on a condition. It then calls run() to play those steps and checks what the
 * fixture recorded: messages with their senders, navigations, loads, new-window requests and
 * process failures. Screen checks sample real pixels and xdotool sends real input, so most steps
 * wait on a visible or reported effect.
 */
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "backend_fixture.h"
#include "screen.h"

using namespace brindova::platform;
using namespace std::chrono_literals;

namespace {

// Reads the whole file as raw bytes and searches them for text. A file that cannot be opened reads
// as empty, and the answer is then false.
bool file_contains(const std::filesystem::path& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytes.find(text) != std::string::npos;
}

// Skips the five characters of "tick:" and lets atoi stop at the next colon, so "tick:42:hidden"
// gives 42.
int parse_tick(const std::string& message) {
    // "tick:<frames>:<visibility>"
    return std::atoi(message.c_str() + 5);
}

}  // namespace

using BrowserTest = BackendFixture;

TEST_F(BrowserTest, TopFrameGetsBridgeAndPageScriptAndOtherOriginsCannotPost) {
    // The top page checks that window.ipc exists, is frozen and survives an overwrite. It sends a
    // non-text message that must be dropped and relays the frame's report once it arrives. The
    // frame is served under the host name localhost, so its origin differs from the top page's.
    server_.set_page("/top.html", R"(<body style="margin:0;background:#e53935">
<a id="blank" href="/elsewhere.html" target="_blank">x</a>
<script>
window.ipc.postMessage('page:' + typeof window.ipc + ':' + Object.isFrozen(window.ipc));
try { window.ipc = null; } catch (e) {}
window.ipc.postMessage('still:' + typeof window.ipc.postMessage);
window.ipc.postMessage({ not: 'text' });
addEventListener('message', (e) => {
  if (String(e.data).startsWith('frame-ran')) window.ipc.postMessage('frame-done:' + e.data);
});
</script>
<iframe src=")" + server_.url("/frame.html", "localhost") + R"("></iframe></body>)");
    // The frame tries each way it has to reach the bridge, and any that works sends a message
    // starting with "leak". Its last line tells the top page whether the page script ran in it.
    server_.set_page("/frame.html", R"(<script>
const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.ipc;
if (handler) handler.postMessage('leak-handler');
if (window.ipc) window.ipc.postMessage('leak-ipc');
try { parent.ipc.postMessage('leak-parent'); } catch (e) {}
top.postMessage('frame-ran:' + window.__scriptRan, '*');
</script>)");
    const std::string url = server_.url("/top.html");
    // The page script sets a marker the frame reads back. It posts its path only where window.ipc
    // exists, which shows which frames get the bridge.
    create_browser(url, LogicalBounds{20, 40, 400, 300}, "profile",
                   "window.__scriptRan = 'yes'; if (window.ipc) window.ipc.postMessage('script:' + location.pathname);");
    // Waits for the relayed frame report and at least one finished load, so both documents have
    // run their scripts.
    driver_.wait_for("frame ran", [this] { return has_message_starting("frame-done") && finished_loads() >= 1; });
    // The centre of the bounds, 20+200 by 40+150, must show the top page's background, proving the
    // view sits where its logical bounds put it.
    driver_.wait_for("page shown at its place", [this] { return window_shows(220, 190, 0xE53935u); });
    driver_.step("window.open and a target=_blank link", [this] {
        ASSERT_TRUE(browsers_[0]
                        ->evaluate_script("window.open('http://127.0.0.1:1/popup');"
                                          "document.getElementById('blank').click();")
                        .ok());
    }, [this] { return new_windows_.size() >= 2; });
    // The page answers only once it is past both requests; a window of the
    // engine's own would have been made by then.
    driver_.step("a round trip through the page",
                 [this] { ASSERT_TRUE(browsers_[0]->evaluate_script("window.ipc.postMessage('after-popups');").ok()); },
                 [this] { return has_message("after-popups"); });
    run();

    ASSERT_FALSE(messages_.empty());
    EXPECT_EQ(messages_.front(), "script:/top.html") << "the page script runs before the page's own";
    EXPECT_TRUE(has_message("page:object:true"));
    EXPECT_TRUE(has_message("still:function"));
    EXPECT_FALSE(has_message_starting("leak"));
    EXPECT_TRUE(has_message("frame-done:frame-ran:yes")) << "the page script runs in frames too";
    EXPECT_FALSE(has_message("script:/frame.html")) << "the bridge is for the top frame only";
    // The five are script:/top.html, page:object:true, still:function, frame-done:frame-ran:yes
    // and after-popups; the object message adds no sixth.
    EXPECT_EQ(messages_.size(), 5u) << "non-text messages are not delivered (the fifth is the round trip's)";
    // Each message carries the origin of the document that sent it.
    EXPECT_EQ(senders_, std::vector<std::string>(messages_.size(), server_.url("")));

    ASSERT_FALSE(navigations_.empty());
    EXPECT_EQ(navigations_.front(), url);
    ASSERT_GE(loads_.size(), 2u);
    EXPECT_EQ(loads_[0], std::pair(PageLoadKind::Started, url));
    EXPECT_EQ(loads_[1], std::pair(PageLoadKind::Finished, url));

    // Requests arrive in the order made: window.open first, then the link, resolved against the
    // top page's server.
    EXPECT_EQ(new_windows_, (std::vector<std::string>{"http://127.0.0.1:1/popup", server_.url("/elsewhere.html")}));
    // Counts mapped toplevels. Only the test's own window may be on screen, so a popup the engine
    // opened itself would raise the count.
    GList* toplevels = gtk_window_list_toplevels();
    guint mapped = 0;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        if (gtk_widget_get_mapped(GTK_WIDGET(item->data))) ++mapped;
    }
    EXPECT_EQ(mapped, 1u) << "no window of the engine's own opens";
    g_list_free(toplevels);
}

TEST_F(BrowserTest, HiddenViewLeavesTheScreenButItsPageKeepsRunning) {
    // The page counts animation frames and every 250 ms posts that count and its visibility state,
    // so the ticks show whether both timers and frames keep running.
    server_.set_page("/anim.html", R"(<body style="margin:0;background:#43a047"><script>
let frames = 0;
const loop = () => { frames++; requestAnimationFrame(loop); };
requestAnimationFrame(loop);
setInterval(() => window.ipc.postMessage('tick:' + frames + ':' + document.visibilityState), 250);
</script></body>)");
    create_browser(server_.url("/anim.html"), LogicalBounds{0, 0, 300, 200});
    driver_.wait_for("shown", [this] { return window_shows(150, 100, 0x43A047u); });
    std::size_t ticks_when_hidden = 0;
    // ticks_when_hidden marks where the hidden ticks begin in messages_. The step waits until the
    // page's colour has left the screen.
    driver_.step("hide", [&] {
        ASSERT_TRUE(browsers_[0]->set_visible(false).ok());
        ticks_when_hidden = messages_.size();
    }, [this] { return !window_shows(150, 100, 0x43A047u); }, 3s);
    // Six more ticks (a second and a half at the page's pace) while hidden.
    driver_.wait_for("ticks while hidden", [&] { return messages_.size() >= ticks_when_hidden + 7; });
    int frames_hidden_start = 0;
    int frames_hidden_end = 0;
    std::string last_hidden_tick;
    // Starts from the second tick after hiding and ends at the latest, then shows the view again.
    // More than ten frames between the two means animation frames kept running while hidden.
    driver_.step("measure hidden", [&] {
        ASSERT_GT(messages_.size(), ticks_when_hidden + 3) << "timers stopped while hidden";
        frames_hidden_start = parse_tick(messages_[ticks_when_hidden + 1]);
        last_hidden_tick = messages_.back();
        frames_hidden_end = parse_tick(last_hidden_tick);
        ASSERT_TRUE(browsers_[0]->set_visible(true).ok());
    }, [this] { return window_shows(150, 100, 0x43A047u); }, 3s);
    run();
    EXPECT_GT(frames_hidden_end - frames_hidden_start, 10) << "animation frames stopped while hidden: "
                                                           << last_hidden_tick;
}

TEST_F(BrowserTest, ZoomAndBoundsReachThePageAndNeitherCtrlWheelNorKeysZoom) {
    // "q" is answered two frames after it arrives: by then every key and
    // wheel step sent before it has been handled and any zoom laid out.
    server_.set_page("/size.html", R"(<body><script>
const report = () => window.ipc.postMessage('w:' + innerWidth);
addEventListener('resize', report); report();
addEventListener('keydown', (event) => {
  if (event.key === 'q') requestAnimationFrame(() => requestAnimationFrame(() => window.ipc.postMessage('key:q')));
});
</script></body>)");
    // The page reports innerWidth on load and on every resize, so each width it sees appears as a
    // w: message.
    create_browser(server_.url("/size.html"), LogicalBounds{10, 10, 400, 300});
    driver_.wait_for("first width", [this] { return has_message("w:400"); });
    driver_.step("bounds", [this] { ASSERT_TRUE(browsers_[0]->set_bounds({10, 10, 600, 300}).ok()); },
                 [this] { return has_message("w:600"); });
    // At zoom 0.5 the 600 logical pixels hold 600 / 0.5 = 1200 CSS pixels, the width the page then
    // reports.
    driver_.step("zoom", [this] { ASSERT_TRUE(browsers_[0]->set_zoom(0.5).ok()); },
                 [this] { return has_message("w:1200"); });
    const auto widths_reported = [this] {
        return std::count_if(messages_.begin(), messages_.end(),
                             [](const std::string& message) { return message.starts_with("w:"); });
    };
    std::ptrdiff_t before_wheel = 0;
    // Counts width reports first, then sends two ctrl+wheel-up clicks (button 4) over the page and
    // the zoom keys followed by q. Any zoom would make the page report a new width before it
    // answers q.
    driver_.step("ctrl+wheel and zoom keys over the page", [&] {
        before_wheel = widths_reported();
        // toplevel_origin gives the window's screen position, so +200,+100 lands on the page
        // inside bounds that start at 10,10.
        auto origin = toplevel_origin(title_);
        ASSERT_TRUE(origin);
        ASSERT_TRUE(browsers_[0]->focus().ok());
        ASSERT_TRUE(run_command("xdotool mousemove " + std::to_string(origin->first + 200) + " " +
                                std::to_string(origin->second + 100) +
                                " keydown ctrl click 4 click 4 keyup ctrl"));
        ASSERT_TRUE(run_command("xdotool search --name " + title_ +
                                " windowfocus --sync key ctrl+plus ctrl+minus ctrl+0 q"));
    }, [this] { return has_message("key:q"); });
    run();
    EXPECT_EQ(widths_reported(), before_wheel) << "the page was zoomed: " << messages_.back();
    // This backend answers a low memory target with an Unsupported error rather than success.
    const brindova::Status memory_target = browsers_[0]->set_memory_target(MemoryTarget::Low);
    ASSERT_FALSE(memory_target.ok());
    EXPECT_EQ(memory_target.error().kind, brindova::ErrorKind::Unsupported);
}

TEST_F(BrowserTest, CookiesOutliveTheProfileThatSetThem) {
    server_.set_page("/set.html", R"(<script>
document.cookie = 'kept=yes; max-age=3600; path=/';
window.ipc.postMessage('set');
</script>)");
    server_.set_page("/read.html", R"(<script>window.ipc.postMessage('cookie:' + document.cookie);</script>)");
    create_browser(server_.url("/set.html"), LogicalBounds{0, 0, 200, 200});
    driver_.wait_for("cookie set", [this] { return has_message("set") && finished_loads() >= 1; });
    // The profile keeps its cookies in an SQLite file, written as they change.
    driver_.wait_for("cookie stored in the profile", [this] {
        // The raw bytes of the database are searched for the cookie's name, so the wait ends once
        // the write has reached the file.
        return file_contains(temp_ / "profile" / "cookies.sqlite", "kept");
    });
    driver_.step("profile closed", [this] {
        // Dropping every browser and then every context closes the profile before the reading
        // browser is created.
        browsers_.clear();
        contexts_.clear();
    }, nullptr);
    create_browser(server_.url("/read.html"), LogicalBounds{0, 0, 200, 200});
    driver_.wait_for("cookie read", [this] { return has_message_starting("cookie:"); });
    run();
    // A browser created after the profile was closed can only see the cookie if it came back from
    // what was stored.
    EXPECT_TRUE(has_message("cookie:kept=yes"));
    EXPECT_TRUE(std::filesystem::exists(temp_ / "profile" / "cookies.sqlite"));
    // Cookies are login sessions: what the engine stores is the user's alone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(temp_ / "profile")) {
        // Links are skipped. Every other entry must grant no read, write or execute right to group
        // or others.
        if (entry.is_symlink()) continue;
        const auto others = std::filesystem::perms::group_all | std::filesystem::perms::others_all;
        EXPECT_EQ(entry.status().permissions() & others, std::filesystem::perms::none) << entry.path();
    }
}

namespace {

// The engine's views inside the test's main window, in the order added.
std::vector<WebKitWebView*> web_views(const std::string& title) {
    std::vector<WebKitWebView*> views;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        const gchar* window_title = gtk_window_get_title(GTK_WINDOW(item->data));
        // Only windows titled like the test's own count; an untitled window is skipped.
        if (window_title == nullptr || title != window_title) continue;
        GtkWidget* overlay = gtk_bin_get_child(GTK_BIN(item->data));
        // The views sit in the container that is the window's single child; a window whose child
        // is not a container holds none.
        if (!GTK_IS_CONTAINER(overlay)) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
        for (GList* child = children; child != nullptr; child = child->next) {
            if (WEBKIT_IS_WEB_VIEW(child->data)) views.push_back(WEBKIT_WEB_VIEW(child->data));
        }
        g_list_free(children);
    }
    g_list_free(toplevels);
    return views;
}

}  // namespace

TEST_F(BrowserTest, PageProcessEndingBeforeItsFirstPageIsAStartFailure) {
    // The server never answers /never.html, so the first view cannot show a page before its
    // process ends.
    server_.set_silent("/never.html");
    server_.set_page("/shown.html", R"(<body style="background:#1e88e5"><script>
window.ipc.postMessage('shown');</script></body>)");
    create_browser(server_.url("/never.html"), LogicalBounds{0, 0, 200, 200});
    driver_.step("end the page process before a page shows", [this] {
        ASSERT_EQ(web_views(title_).size(), 1u);
        EXPECT_FALSE(browsers_[0]->start_failure());
        // Ending the page process while that load hangs must set start_failure, which the step
        // waits for.
        webkit_web_view_terminate_web_process(web_views(title_)[0]);
    }, [this] { return browsers_[0]->start_failure().has_value(); });
    create_browser(server_.url("/shown.html"), LogicalBounds{200, 0, 200, 200});
    driver_.wait_for("second page shown", [this] { return browsers_.size() == 2 && has_message("shown"); });
    driver_.step("end the second page process after its page showed", [this] {
        ASSERT_EQ(web_views(title_).size(), 2u);
        // Index 1 is the second view, since views come back in the order they were added.
        webkit_web_view_terminate_web_process(web_views(title_)[1]);
    }, nullptr);
    // Gives any late failure report a second to arrive before the checks.
    driver_.pause(1000ms);
    run();
    ASSERT_EQ(browsers_.size(), 2u);
    // value_or("") turns a missing failure into an empty string, where find fails and so does the
    // check.
    EXPECT_NE(browsers_[0]->start_failure().value_or("").find("before it showed a page"), std::string::npos);
    EXPECT_FALSE(browsers_[1]->start_failure()) << "a page process ending later is no start failure";
    EXPECT_EQ(process_failures_, std::vector<ProcessFailureKind>{ProcessFailureKind::PageProcess})
        << "only the later end is reported, for a reload";
}

namespace {

// Emission hook for permission-request: values[0] is the view and values[1] the request, counted
// only when it is a clipboard request. Returning TRUE keeps the hook installed for later
// emissions.
gboolean count_permission_request(GSignalInvocationHint*, guint, const GValue* values, gpointer counter) {
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(g_value_get_object(&values[1]))) ++*static_cast<int*>(counter);
    return TRUE;
}

}  // namespace

TEST_F(BrowserTest, ClipboardReadsWebKitCannotTellTheFrameOfAreDenied) {
    // What another program copied: WebKit asks before a page may read it.
    const std::string copied = "copied-elsewhere-4471";
    // Shared click handler. It reads the clipboard and reports through report, which each element
    // defines first so the message names who read.
    const std::string on_click_read = "navigator.clipboard.readText().then(t => report('read:' + t), e => report('denied:' + e.name))";
    // The frame, under localhost, fills the top 150 pixels, and the div below it belongs to the
    // top document. The top document's message listener forwards the frame's reports over the
    // bridge.
    server_.set_page("/clip-top.html", R"(<body style="margin:0;background:#43a047">
<iframe src=")" + server_.url("/clip-frame.html", "localhost") +
                                           R"(" style="position:fixed;left:0;top:0;width:200px;height:150px;border:0"></iframe>
<div style="position:fixed;left:0;top:150px;width:200px;height:150px" onclick="report = m => window.ipc.postMessage('top-' + m); )" +
                                           on_click_read + R"("></div>
<script>addEventListener('message', e => window.ipc.postMessage(String(e.data)));</script></body>)");
    server_.set_page("/clip-frame.html", R"(<body style="margin:0;background:#1e88e5;height:100vh" onclick="report = m => top.postMessage('frame-' + m, '*'); )" +
                                             on_click_read + R"("></body>)");
    int requests = 0;
    // The view's signals exist once its class does.
    gpointer view_class = g_type_class_ref(WEBKIT_TYPE_WEB_VIEW);
    const guint signal = g_signal_lookup("permission-request", WEBKIT_TYPE_WEB_VIEW);
    // A hook sees every view's permission-request without a handle on the fixture's view. It
    // points at a local, so it is removed before the test returns.
    const gulong hook = g_signal_add_emission_hook(signal, 0, count_permission_request, &requests, nullptr);
    create_browser(server_.url("/clip-top.html"), LogicalBounds{0, 0, 200, 300});
    driver_.wait_for("page and frame shown", [this] {
        // Samples the middles of the frame, at 100,75, and of the div below it, at 100,225.
        return finished_loads() >= 1 && window_shows(100, 75, 0x1E88E5u) && window_shows(100, 225, 0x43A047u);
    });
    const auto click = [this](int x, int y) {
        return run_command("xdotool mousemove " + std::to_string(origin_.first + x) + " " +
                           std::to_string(origin_.second + y) + " click 1");
    };
    driver_.step("the frame of another origin reads", [&] {
        // Puts text on the clipboard from this process, outside the page, so a page reading it has
        // to be asked about.
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), copied.c_str(), -1);
        ASSERT_TRUE(click(100, 75));
    }, [this] { return has_message_starting("frame-"); });
    driver_.step("the top document reads", [&] { ASSERT_TRUE(click(100, 225)); },
                 [this] { return has_message_starting("top-"); });
    run();
    g_signal_remove_emission_hook(signal, hook);
    g_type_class_unref(view_class);

    EXPECT_TRUE(has_message("frame-denied:NotAllowedError"));
    EXPECT_FALSE(has_message_starting("frame-read:"));
    EXPECT_TRUE(has_message("top-denied:NotAllowedError"));
    EXPECT_EQ(requests, 2) << "each read asked, and the request names neither frame nor origin";
}

TEST_F(BrowserTest, AMessageNamesItsSenderEvenWhileTheViewIsBoundForAnotherOrigin) {
    // The server never answers /hang.html, so the navigation to it stays pending while the old
    // page keeps running.
    server_.set_silent("/hang.html");
    // The page starts leaving for another origin and then sends 40 messages, one every 25 ms after
    // a 100 ms delay, all while the view is bound for that origin.
    server_.set_page("/leaving.html", R"(<script>
location.href = ')" + server_.url("/hang.html", "localhost") + R"(';
let sent = 0;
const post = () => { window.ipc.postMessage('during:' + sent); if (++sent < 40) setTimeout(post, 25); };
setTimeout(post, 100);
</script>)");
    create_browser(server_.url("/leaving.html"), LogicalBounds{0, 0, 200, 200});
    // during:39 is the last of the forty, sent when sent is 39.
    driver_.wait_for("messages while leaving", [this] { return has_message("during:39"); });
    run();
    EXPECT_GE(navigations_.size(), 2u) << "the second navigation never started";
    EXPECT_EQ(finished_loads(), 1u) << "the page was left";
    // Every message, including those sent while the view was bound for localhost, names the
    // leaving page's origin.
    EXPECT_EQ(senders_, std::vector<std::string>(messages_.size(), server_.url("")));
}
