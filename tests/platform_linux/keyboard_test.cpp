#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "backend_fixture.h"
#include "private_display.h"
#include "screen.h"

using namespace brindova::platform;
using namespace std::chrono_literals;

namespace {

std::size_t presses_of(const LoopDriver& driver, Key key, KeyState state = KeyState::Pressed) {
    std::size_t count = 0;
    for (const auto& input : driver.events_of<KeyboardInput>()) {
        if (input.key == key && input.state == state) ++count;
    }
    return count;
}

}  // namespace

// Keyboard focus and the keyboard layout belong to the whole display, so
// these tests run on an X server of their own: switching its layout cannot
// leave another test typing on it.
class KeyboardTest : public BackendFixture {
protected:
    void SetUp() override {
        ASSERT_FALSE(display_.name().empty()) << "no private X server: " << display_.why();
        ::setenv("DISPLAY", display_.name().c_str(), 1);
        BackendFixture::SetUp();
    }

    // Runs xdotool on the program's window once it has the X server's focus.
    bool xdotool(const std::string& arguments) {
        return run_command("xdotool search --name " + title_ + " windowfocus --sync " + arguments);
    }

    // A page that reports each key going down and up, in a browser whose
    // shortcut key is Ctrl+1.
    void open_page_that_tells_its_keys() {
        server_.set_page("/keys.html", R"(<body style="margin:0;background:#1e88e5"><script>
for (const kind of ['keydown', 'keyup']) {
  addEventListener(kind, (event) => window.ipc.postMessage(kind + ':' + event.key), true);
}
</script></body>)");
        ctrl_shortcut_keys_ = "1";
        create_browser(server_.url("/keys.html"), LogicalBounds{0, 100, 300, 200});
        driver_.wait_for("page shown", [this] { return window_shows(150, 200, 0x1E88E5u); });
    }

    PrivateDisplay display_;
};

TEST_F(KeyboardTest, EachKeyReachesTheWindowOnceAndKeysThePageTakesNotAtAll) {
    server_.set_page("/keys.html", R"(<body style="margin:0;background:#1e88e5"><script>
addEventListener('keydown', (event) => {
  window.ipc.postMessage('page-key:' + event.key);
  if (event.ctrlKey && event.key === '1') event.preventDefault();
}, true);
</script></body>)");
    create_browser(server_.url("/keys.html"), LogicalBounds{0, 100, 300, 200});
    driver_.wait_for("page shown", [this] { return window_shows(150, 200, 0x1E88E5u); });
    driver_.step("key for the window", [&] {
        ASSERT_TRUE(browsers_[0]->give_focus_to_parent().ok());
        ASSERT_TRUE(xdotool("key x"));
    }, [&] { return presses_of(driver_, Key::X) == 1; });
    // The Brazilian layout has a dead tilde, as its users type "ã".
    driver_.step("a dead key composes with the next", [&] {
        ASSERT_TRUE(run_command("setxkbmap -layout br"));
        ASSERT_TRUE(xdotool("key dead_tilde a"));
    }, [&] { return presses_of(driver_, Key::A) == 1; });
    driver_.step("layout back", [&] { ASSERT_TRUE(run_command("setxkbmap -layout us")); }, nullptr);
    driver_.step("key the page leaves", [&] {
        ASSERT_TRUE(browsers_[0]->focus().ok());
        ASSERT_TRUE(xdotool("key y Escape"));
    }, [&] { return has_message("page-key:Escape") && presses_of(driver_, Key::Escape) == 1; });
    driver_.step("key the page consumes", [&] { ASSERT_TRUE(xdotool("key ctrl+1")); },
                 [&] { return has_message("page-key:1"); });
    driver_.step("click on the window's own area", [&] {
        ASSERT_TRUE(run_command("xdotool mousemove " + std::to_string(origin_.first + 600) + " " +
                                std::to_string(origin_.second + 50) + " click 1"));
    }, [&] { return !driver_.events_of<MouseInput>().empty(); });
    driver_.step("next key for the window", [&] { ASSERT_TRUE(xdotool("key z")); },
                 [&] { return presses_of(driver_, Key::Z) == 1; });
    // The page handles keys in order: once it has seen "q", a "z" that went
    // to it would have been reported.
    driver_.step("a last key for the page", [&] {
        ASSERT_TRUE(browsers_[0]->focus().ok());
        ASSERT_TRUE(xdotool("key q"));
    }, [&] { return has_message("page-key:q"); });
    run();

    EXPECT_EQ(presses_of(driver_, Key::X), 1u);
    EXPECT_EQ(presses_of(driver_, Key::Y), 1u) << "an unconsumed key must reach the window once";
    EXPECT_EQ(presses_of(driver_, Key::Escape), 1u);
    EXPECT_EQ(presses_of(driver_, Key::Digit1), 0u) << "the page consumed Ctrl+1";
    EXPECT_FALSE(has_message("page-key:z")) << "the click gave the keyboard back to the window";
    for (const auto& input : driver_.events_of<KeyboardInput>()) {
        if (input.state != KeyState::Pressed) continue;
        if (input.key == Key::X) {
            EXPECT_EQ(input.text, "x");
        } else if (input.key == Key::A) {
            EXPECT_EQ(input.text, "\u00e3");
        }
    }
    const auto modifiers = driver_.events_of<ModifiersChanged>();
    ASSERT_FALSE(modifiers.empty());
    EXPECT_TRUE(std::any_of(modifiers.begin(), modifiers.end(),
                            [](const ModifiersChanged& m) { return m.modifiers.left_control; }));
    EXPECT_FALSE(modifiers.back().modifiers.control());
    const auto buttons = driver_.events_of<MouseInput>();
    EXPECT_EQ(buttons.front().button, MouseButton::Left);
    EXPECT_TRUE(buttons.front().pressed);
}

TEST_F(KeyboardTest, APageTakingTheKeyboardIsTheInterfaceLosingIt) {
    server_.set_page("/plain.html", R"(<body style="margin:0;background:#43a047"></body>)");
    create_browser(server_.url("/plain.html"), LogicalBounds{0, 100, 300, 200});
    driver_.wait_for("page shown", [this] { return window_shows(150, 200, 0x43A047u); });
    const auto focus_events = [this](bool focused) {
        const auto all = driver_.events_of<Focused>();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [&](const Focused& f) { return f.focused == focused; }));
    };
    std::size_t losses_before = 0;
    std::size_t gains_before = 0;
    driver_.step("window focused", [&] {
        ASSERT_TRUE(run_command("xdotool search --name " + title_ + " windowfocus --sync"));
    }, [&] {
        const auto all = driver_.events_of<Focused>();
        return !all.empty() && all.back().focused;
    });
    driver_.step("page takes the keyboard", [&] {
        losses_before = focus_events(false);
        ASSERT_TRUE(browsers_[0]->focus().ok());
    }, [&] { return focus_events(false) > losses_before; });
    driver_.step("click on the window's own area", [&] {
        gains_before = focus_events(true);
        ASSERT_TRUE(run_command("xdotool mousemove " + std::to_string(origin_.first + 600) + " " +
                                std::to_string(origin_.second + 50) + " click 1"));
    }, [&] { return focus_events(true) > gains_before; });
    run();
    EXPECT_TRUE(driver_.events_of<Focused>().back().focused);
}

// A shortcut held down acts once (pressed again it goes back to the grid),
// and neither its repeats nor its release reach the page; once the keyboard
// went to another slot and came back, the same shortcut acts again.
TEST_F(KeyboardTest, AHeldShortcutActsOnceAndActsAgainAfterTheFocusWentAway) {
    open_page_that_tells_its_keys();
    driver_.step("shortcut held while its key repeats", [&] {
        ASSERT_TRUE(browsers_[0]->focus().ok());
        // The X server repeats a key held past its delay, as a keyboard does.
        ASSERT_TRUE(run_command("xset r rate 100 50"));
        ASSERT_TRUE(xdotool("keydown ctrl+1 sleep 0.6 keyup 1 keyup ctrl key q"));
    }, [&] { return has_message("keyup:q"); });
    driver_.step("shortcut down again", [&] { ASSERT_TRUE(xdotool("keydown ctrl+1")); },
                 [&] { return shortcut_keys_.size() == 2; });
    // As when the shortcut moves the keyboard to another slot: its release
    // goes elsewhere.
    driver_.step("the keyboard goes to the window, where the shortcut is let go", [&] {
        ASSERT_TRUE(browsers_[0]->give_focus_to_parent().ok());
        ASSERT_TRUE(xdotool("keyup 1 keyup ctrl"));
    }, [&] { return presses_of(driver_, Key::Digit1, KeyState::Released) == 1; });
    driver_.step("the keyboard back in the page", [&] {
        ASSERT_TRUE(browsers_[0]->focus().ok());
        ASSERT_TRUE(xdotool("key ctrl+1 key w"));
    }, [&] { return has_message("keyup:w"); });
    run();

    EXPECT_EQ(shortcut_keys_, (std::vector<std::string>{"1", "1", "1"}));
    EXPECT_FALSE(has_message("keydown:1")) << "a repeat of the shortcut reached the page";
}

// A player who lets go of Ctrl a moment before the digit of a shortcut, while
// the key repeats: the repeats without Ctrl are the page's keys, and so is
// their release, or the game would take the key for held down for good.
TEST_F(KeyboardTest, AShortcutKeyThatRepeatsOnWithoutCtrlIsLetGoInThePage) {
    open_page_that_tells_its_keys();
    driver_.step("shortcut pressed in the page", [&] {
        ASSERT_TRUE(browsers_[0]->focus().ok());
        ASSERT_TRUE(xdotool("keydown ctrl+1"));
    }, [&] { return shortcut_keys_.size() == 1; });
    driver_.step("Ctrl let go, the digit repeats", [&] { ASSERT_TRUE(xdotool("keyup ctrl keydown 1")); },
                 [&] { return has_message("keydown:1"); });
    // The page handles keys in order: once it has seen "q" let go, the "1"
    // let go before it has been reported.
    driver_.step("the digit let go", [&] { ASSERT_TRUE(xdotool("keyup 1 key q")); },
                 [&] { return has_message("keyup:q"); });
    run();

    EXPECT_EQ(shortcut_keys_, std::vector<std::string>{"1"});
    EXPECT_TRUE(has_message("keyup:1")) << "the page was left with the key held down";
}
