#pragma once

// A manager wired to the fake backend, with its channel, a loop for the proxy
// to wake, a recording URL opener and a main window; the data folders point
// into a fresh temporary directory for each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "shell_types/app_event.h"
#include "config/app_config.h"
#include "platform/environment.h"
#include "platform/fake/fake_backend.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_url_opener.h"
#include "platform/fake/fake_window.h"
#include "webview_manager/webview_event_channel.h"
#include "webview_manager/webview_manager.h"

namespace brindova::testing {

class TemporaryHome {
public:
    TemporaryHome() {
        std::random_device random;
        const auto base = std::filesystem::temp_directory_path();
        do {
            root_ = base / ("brindova-slots-" + std::to_string(random()) + std::to_string(random()));
        } while (!std::filesystem::create_directory(root_));
        for (const char* variable : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            const std::filesystem::path folder = root_ / variable;
            std::filesystem::create_directory(folder);
            EXPECT_TRUE(platform::set_environment_variable(variable, folder.string()).ok());
        }
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    std::filesystem::path data_home() const { return root_ / "XDG_DATA_HOME"; }
    std::filesystem::path profile_dir(int slot_id) const {
        return data_home() / "brindova" / "sessions" / ("slot-" + std::to_string(slot_id));
    }

private:
    std::filesystem::path root_;
};

class SlotHarness : public ::testing::Test {
protected:
    TemporaryHome home;
    platform::fake::FakeBackend backend;
    platform::fake::FakeEventLoop loop;
    platform::fake::FakeUrlOpener opener;
    AppConfig config = AppConfig::defaults();
    WebViewEventChannel channel = make_webview_event_channel();
    AppEventProxy proxy{loop.waker()};
    WebViewManager manager{backend, config, channel.sender, proxy, opener.opener()};
    platform::fake::FakeWindow window{1, platform::WindowAttributes{}};

    void create(std::size_t slot, LogicalRect place = {0.0f, 28.0f, 683.0f, 410.0f}, bool visible = true,
                double zoom = 0.5) {
        manager.create_slot_webview(slot, window, config.slots[slot], place, visible, zoom);
    }

    platform::fake::FakeBrowser& fake_browser(std::size_t slot) {
        return platform::fake::FakeBackend::fake_of(*manager.slots[slot].webview);
    }

    // Everything waiting on the channel, oldest first.
    std::vector<WebViewEvent> received() {
        std::vector<WebViewEvent> events;
        while (auto event = channel.receiver.try_receive()) events.push_back(std::move(*event));
        return events;
    }

    // Everything that went through the proxy, oldest first.
    std::vector<WebViewEvent> proxied() {
        std::vector<WebViewEvent> events;
        while (auto event = proxy.take()) {
            events.push_back(std::get<app_event::WebView>(*event).event);
        }
        return events;
    }
};

}  // namespace brindova::testing
