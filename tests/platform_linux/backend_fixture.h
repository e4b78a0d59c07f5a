/*
 * Test fixture for the native backend under X. SetUp skips the test when there is no display, then
 * makes a temporary folder for the browsers' profiles, the backend, the event loop and a driver
 * whose on_resumed creates the main window under a random title. Tests queue steps with
 * create_browser and then call run, which hands the loop to the driver; browser callbacks append
 * to the vectors below for the test to inspect afterwards. window_shows finds the window on screen
 * by its title and compares one screen pixel. TearDown releases everything in the reverse of
 * creation and removes the folder.
 */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "loop_driver.h"
#include "platform/backend.h"
#include "screen.h"

// A real backend with one main window, pages served on 127.0.0.1 and the
// browsers' profiles in a temporary folder.
class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // A missing display skips the test rather than failing it.
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
        std::random_device random;
        // Two random numbers in the name keep separate runs out of each other's folders.
        temp_ = std::filesystem::temp_directory_path() /
                ("brindova-backend-" + std::to_string(random()) + std::to_string(random()));
        std::filesystem::create_directories(temp_);
        backend_ = brindova::platform::create_native_backend();
        auto loop = backend_->create_event_loop();
        ASSERT_TRUE(loop.ok()) << loop.error().message;
        loop_ = std::move(loop).value();
        ASSERT_TRUE(server_.started());
        // A title unique to this run lets window_shows find this window and no other.
        title_ = "brindova-test-" + std::to_string(random());
        driver_.on_resumed = [this](brindova::platform::ActiveEventLoop& active) {
            brindova::platform::WindowAttributes attributes;
            attributes.title = title_;
            attributes.maximized = false;
            auto window = active.create_window(attributes);
            // When create_window fails, window_ stays empty, and the create_browser step
            // dereferences it.
            if (window.ok()) window_ = std::move(window).value();
        };
    }

    void TearDown() override {
        // Browsers go before the contexts they were made in, and the window before the loop that
        // made it.
        browsers_.clear();
        contexts_.clear();
        window_.reset();
        loop_.reset();
        std::error_code ignored;
        if (!temp_.empty()) std::filesystem::remove_all(temp_, ignored);
    }

    void run() {
        ASSERT_TRUE(loop_->run(driver_).ok());
        // A non-empty failure text from the driver fails the test even though run itself returned
        // ok.
        EXPECT_EQ(driver_.failure, "");
    }

    // Creates a browser in a step; its messages are collected in messages_.
    void create_browser(const std::string& url, brindova::platform::LogicalBounds bounds,
                        const std::string& profile = "profile",
                        std::string page_script = {}) {
        // Url, bounds, profile and page_script are copied because the step runs later, during run;
        // the second function is passed with the step and is true once any browser exists.
        driver_.step("create browser " + url, [=, this] {
            auto context = backend_->create_browser_context(temp_ / profile);
            ASSERT_TRUE(context.ok()) << context.error().message;
            brindova::platform::BrowserSetup setup;
            setup.start_url = url;
            setup.bounds = bounds;
            setup.page_script = page_script;
            // ctrl_shortcut_keys_ is read when the step runs, so changing it after create_browser
            // but before run still takes effect.
            setup.ctrl_shortcut_keys = ctrl_shortcut_keys_;
            setup.callbacks.on_shortcut_key = [this](std::string key) { shortcut_keys_.push_back(std::move(key)); };
            setup.callbacks.on_ipc_message = [this](std::string text, std::string sender) {
                messages_.push_back(std::move(text));
                senders_.push_back(std::move(sender));
            };
            setup.callbacks.on_page_load = [this](brindova::platform::PageLoadKind kind, std::string loaded) {
                loads_.emplace_back(kind, std::move(loaded));
            };
            setup.callbacks.on_navigation_starting = [this](std::string starting) {
                navigations_.push_back(std::move(starting));
                // Every navigation is recorded and answered true; new-window requests below are
                // handled the same way.
                return true;
            };
            setup.callbacks.on_new_window_request = [this](std::string requested) {
                new_windows_.push_back(std::move(requested));
                return true;
            };
            // Only the kind of the process failure is kept; its text is dropped.
            setup.callbacks.on_process_failed = [this](brindova::platform::ProcessFailureKind kind, std::string) {
                process_failures_.push_back(kind);
            };
            auto browser = backend_->create_browser(*context.value(), *window_, std::move(setup));
            ASSERT_TRUE(browser.ok()) << browser.error().message;
            // The context and the browser are stored only after both were made, so contexts_ and
            // browsers_ keep matching indexes.
            contexts_.push_back(std::move(context).value());
            browsers_.push_back(std::move(browser).value());
        }, [this] { return !browsers_.empty(); });
    }

    bool has_message(const std::string& text) const {
        return std::find(messages_.begin(), messages_.end(), text) != messages_.end();
    }
    bool has_message_starting(const std::string& prefix) const {
        // rfind from position 0 is a prefix test: "ready:1" matches prefix "ready", while "not
        // ready" does not.
        return std::any_of(messages_.begin(), messages_.end(),
                           [&](const std::string& m) { return m.rfind(prefix, 0) == 0; });
    }
    std::size_t finished_loads() const {
        return static_cast<std::size_t>(std::count_if(loads_.begin(), loads_.end(), [](const auto& load) {
            return load.first == brindova::platform::PageLoadKind::Finished;
        }));
    }

    // Whether the main window shows `rgb` at (x, y) of its client area;
    // remembers the window's screen position in origin_.
    bool window_shows(int x, int y, std::uint32_t rgb) {
        auto found = toplevel_origin(title_);
        if (!found) return false;
        origin_ = *found;
        // Client coordinates are shifted by the window's screen origin: with origin (100, 50), x =
        // 10 and y = 5 read the screen pixel at (110, 55), which must equal rgb exactly.
        return screen_pixel(origin_.first + x, origin_.second + y) == rgb;
    }

    std::filesystem::path temp_;
    std::pair<int, int> origin_{};
    LocalHttpServer server_;
    std::unique_ptr<brindova::platform::Backend> backend_;
    std::unique_ptr<brindova::platform::EventLoop> loop_;
    LoopDriver driver_;
    std::string title_;
    std::shared_ptr<brindova::platform::Window> window_;
    std::vector<std::unique_ptr<brindova::platform::BrowserContext>> contexts_;
    std::vector<std::unique_ptr<brindova::platform::Browser>> browsers_;
    std::vector<std::string> messages_;
    // The browsers made from here on take these keys, pressed with Ctrl, as
    // the program's, and report them in shortcut_keys_.
    std::string ctrl_shortcut_keys_;
    std::vector<std::string> shortcut_keys_;
    // Same index as the message in messages_.
    std::vector<std::string> senders_;  // of each message
    std::vector<std::pair<brindova::platform::PageLoadKind, std::string>> loads_;
    std::vector<std::string> navigations_;
    std::vector<std::string> new_windows_;
    std::vector<brindova::platform::ProcessFailureKind> process_failures_;
};
