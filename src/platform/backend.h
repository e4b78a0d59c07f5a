#pragma once

#include <filesystem>
#include <memory>

#include "common/result.h"
#include "platform/browser.h"
#include "platform/event_loop.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace brindova::platform {

// Creates the objects whose lifetime the shell manages: the loop, the
// surface of the main window and the slot browsers. The native backend is
// chosen at link time (create_native_backend); tests use the fake one.
class Backend {
public:
    virtual ~Backend() = default;

    virtual Result<std::unique_ptr<EventLoop>> create_event_loop() = 0;
    virtual Result<std::unique_ptr<Surface>> create_surface(std::shared_ptr<Window> window) = 0;
    virtual Result<std::unique_ptr<BrowserContext>> create_browser_context(
        const std::filesystem::path& profile_dir) = 0;
    // The browser may still be starting when this returns (its calls are
    // applied once it runs); a start that fails later shows in
    // Browser::start_failure().
    virtual Result<std::unique_ptr<Browser>> create_browser(BrowserContext& context, Window& parent,
                                                            BrowserSetup setup) = 0;
    // Whether its browsers report the player's clicks and key presses
    // (BrowserCallbacks::on_player_input).
    virtual bool reports_player_input() const = 0;
};

std::unique_ptr<Backend> create_native_backend();

}  // namespace brindova::platform
