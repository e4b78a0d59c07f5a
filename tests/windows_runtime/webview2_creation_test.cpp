// The WebView2 backend's creation against the stand-in runtime beside this
// program: nothing waits for the runtime, an answer that does not come is a
// failed start after the time given, and answers that come after the browser
// was let go, or gave up, touch nothing of it.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "platform/windows/webview2_browser.h"
#include "platform/windows/win32_loop_state.h"
#include "platform/windows/win32_main_window.h"

namespace brindova::platform::webview2 {
namespace {

using namespace std::chrono_literals;

class WebView2Creation : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(control_);
        SetEnvironmentVariableW(L"BRINDOVA_STAND_IN_DIR", control_.wstring().c_str());
        WindowAttributes attributes;
        attributes.maximized = false;
        auto made = win32::Win32MainWindow::create(loop_, attributes);
        ASSERT_TRUE(made.ok()) << made.error().message;
        window_ = std::move(made).value();
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"BRINDOVA_STAND_IN_CREATION", nullptr);
        SetEnvironmentVariableW(L"BRINDOVA_STAND_IN_SCRIPT_DELAY", nullptr);
        SetEnvironmentVariableW(L"BRINDOVA_STAND_IN_DIR", nullptr);
        window_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    Result<std::unique_ptr<Browser>> create(const wchar_t* creation, const std::string& slot,
                                            CreationLimits limits = {}) {
        SetEnvironmentVariableW(L"BRINDOVA_STAND_IN_CREATION", creation);
        auto context = create_context(root_ / slot);
        if (!context) return context.error();
        contexts_.push_back(std::move(context).value());
        BrowserSetup setup;
        setup.start_url = "https://velmarch.example/play";
        setup.bounds = {10, 20, 300, 200};
        return create_browser(loader_, *contexts_.back(), *window_, std::move(setup), limits);
    }

    std::string log() const {
        std::ifstream in(control_ / "runtime.log", std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool logged(const std::string& line) const { return log().find(line + "\n") != std::string::npos; }

    // Dispatches the thread's messages, as the event loop does, until `done`
    // or the limit.
    template <class Predicate>
    bool pump_until(Predicate done, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (!done()) {
            if (std::chrono::steady_clock::now() >= end) return false;
            if (!win32::dispatch_waiting_messages(64)) std::this_thread::sleep_for(5ms);
        }
        return true;
    }

    std::filesystem::path root_ = std::filesystem::temp_directory_path() /
                                  ("brindova-creation-" + std::to_string(GetCurrentProcessId()));
    std::filesystem::path control_ = root_ / "control";
    std::shared_ptr<win32::LoopState> loop_ = std::make_shared<win32::LoopState>();
    std::shared_ptr<win32::Win32MainWindow> window_;
    Loader loader_;
    std::vector<std::unique_ptr<BrowserContext>> contexts_;
};

TEST_F(WebView2Creation, ReturnsAtOnceAndAppliesWhatItWasToldOnceMade) {
    auto browser = create(L"late:300", "slot-1");
    ASSERT_TRUE(browser.ok()) << browser.error().message;
    EXPECT_FALSE(logged("answer slot-1")) << "creation waited for the runtime";
    // Told while the runtime is still at work.
    EXPECT_TRUE((*browser)->set_zoom(1.25));
    EXPECT_TRUE((*browser)->set_muted(true));
    EXPECT_TRUE((*browser)->navigate("https://velmarch.example/other"));
    EXPECT_TRUE((*browser)->evaluate_script("window.early = 1;"));
    EXPECT_FALSE((*browser)->start_failure());
    ASSERT_TRUE(pump_until([&] { return logged("loaded slot-1 https://velmarch.example/other"); })) << log();
    const std::string text = log();
    EXPECT_NE(text.find("zoom slot-1 1.250000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("muted slot-1 yes\n"), std::string::npos) << text;
    EXPECT_NE(text.find("execute slot-1 window.early = 1;\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("navigate slot-1 https://velmarch.example/play"), std::string::npos) << text;
    EXPECT_FALSE((*browser)->start_failure());
}

// The keyboard asked for while the runtime is at work goes to the browser
// once it is made, unless it was handed back to the window meanwhile.
TEST_F(WebView2Creation, FocusToldWhileStartingFollowsTheLastRequest) {
    auto kept = create(L"late:200", "slot-1");
    ASSERT_TRUE(kept.ok()) << kept.error().message;
    auto handed_back = create(L"late:200", "slot-2");
    ASSERT_TRUE(handed_back.ok()) << handed_back.error().message;
    EXPECT_TRUE((*kept)->focus());
    EXPECT_TRUE((*handed_back)->focus());
    EXPECT_TRUE((*handed_back)->give_focus_to_parent());
    ASSERT_TRUE(pump_until([&] {
        return logged("loaded slot-1 https://velmarch.example/play") &&
               logged("loaded slot-2 https://velmarch.example/play");
    })) << log();
    EXPECT_TRUE(logged("focus slot-1")) << log();
    EXPECT_FALSE(logged("focus slot-2")) << log();
}

// Hidden while the runtime registers the scripts, after the controller was
// made shown: the browser ends up hidden.
TEST_F(WebView2Creation, VisibilityToldLateInTheStartHolds) {
    SetEnvironmentVariableW(L"BRINDOVA_STAND_IN_SCRIPT_DELAY", L"200");
    auto browser = create(L"complete", "slot-2");
    ASSERT_TRUE(browser.ok()) << browser.error().message;
    ASSERT_TRUE(pump_until([&] { return logged("script-added slot-2"); })) << log();
    EXPECT_TRUE((*browser)->set_visible(false));
    ASSERT_TRUE(pump_until([&] { return logged("loaded slot-2 https://velmarch.example/play"); })) << log();
    const std::string text = log();
    EXPECT_EQ(text.rfind("visible slot-2 "), text.rfind("visible slot-2 no")) << text;
    EXPECT_NE(text.find("visible slot-2 no"), std::string::npos) << text;
    EXPECT_FALSE(IsWindowVisible(GetWindow(window_->handle(), GW_CHILD)));
}

TEST_F(WebView2Creation, ARuntimeThatNeverAnswersIsAFailedStartAfterTheTimeGiven) {
    auto browser = create(L"silent", "slot-2", CreationLimits{250ms});
    ASSERT_TRUE(browser.ok()) << browser.error().message;
    loop_->queued.clear();
    ASSERT_TRUE(pump_until([&] { return (*browser)->start_failure().has_value(); }, 10s));
    EXPECT_EQ(*(*browser)->start_failure(), "the WebView2 runtime did not answer within 0.25 s");
    // A frame is asked for, so the shell sees the failure while idle.
    EXPECT_FALSE(loop_->queued.empty());
    EXPECT_FALSE((*browser)->set_zoom(1.0));
}

TEST_F(WebView2Creation, ARefusingRuntimeFailsTheCallItself) {
    auto browser = create(L"refuse", "slot-3");
    ASSERT_FALSE(browser.ok());
    EXPECT_NE(browser.error().message.find("CreateCoreWebView2EnvironmentWithOptions"), std::string::npos)
        << browser.error().message;
}

TEST_F(WebView2Creation, AFailingAnswerIsAFailedStart) {
    auto browser = create(L"fail", "slot-4");
    ASSERT_TRUE(browser.ok()) << browser.error().message;
    ASSERT_TRUE(pump_until([&] { return (*browser)->start_failure().has_value(); }));
    EXPECT_NE((*browser)->start_failure()->find("WebView2 environment"), std::string::npos);
}

// The runtime keeps its handlers and answers whenever it does: after the
// browser was released, or after it gave up waiting. Nothing goes on then.
TEST_F(WebView2Creation, LateAnswersGoNowhere) {
    {
        auto released = create(L"late:200", "slot-1");
        ASSERT_TRUE(released.ok());
        auto gave_up = create(L"late:600", "slot-2", CreationLimits{100ms});
        ASSERT_TRUE(gave_up.ok());
        ASSERT_TRUE(pump_until([&] { return (*gave_up)->start_failure().has_value(); }));
        released->reset();
        contexts_.clear();
        ASSERT_TRUE(pump_until([&] { return logged("answer slot-1") && logged("answer slot-2"); })) << log();
    }
    // Give the thread's messages time to run whatever the answers started.
    pump_until([] { return false; }, 300ms);
    const std::string text = log();
    EXPECT_EQ(text.find("controller slot-1"), std::string::npos) << text;
    EXPECT_EQ(text.find("controller slot-2"), std::string::npos) << text;
}

}  // namespace
}  // namespace brindova::platform::webview2
