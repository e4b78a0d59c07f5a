#pragma once

// A manager wired to the fake backend, with its channel, a loop for the proxy
// to wake, a recording URL opener and a main window; the data folders point
// into a fresh temporary directory for each test.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shell_types/app_event.h"
#include "config/app_config.h"
#include "config/isolated_folders.h"
#include "platform/fake/fake_backend.h"
#include "platform/fake/fake_event_loop.h"
#include "platform/fake/fake_url_opener.h"
#include "platform/fake/fake_window.h"
#include "webview_manager/webview_event_channel.h"
#include "webview_manager/webview_manager.h"

namespace brindova::testing {

// The data folders in a fresh temporary directory.
class TemporaryHome {
public:
    std::filesystem::path profile_dir(int slot_id) const {
        return folders_.program_data_dir() / "sessions" / ("slot-" + std::to_string(slot_id));
    }

private:
    IsolatedFolders folders_;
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
