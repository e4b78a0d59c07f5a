/*
 * Answers the platform's backend requests on Windows: the event loop and GDI surfaces come from
 * the Win32 code, and browser contexts and browsers come from the WebView2 code. The one Loader
 * member is passed to every create_browser call, so all browsers made through this backend share
 * it, and it lives exactly as long as the backend.
 */
#include "platform/backend.h"
#include "platform/windows/webview2_browser.h"
#include "platform/windows/win32_event_loop.h"
#include "platform/windows/win32_surface.h"

namespace brindova::platform {
namespace {

class Win32WebView2Backend final : public Backend {
public:
    Result<std::unique_ptr<EventLoop>> create_event_loop() override { return win32::create_win32_event_loop(); }

    Result<std::unique_ptr<Surface>> create_surface(std::shared_ptr<Window> window) override {
        return win32::create_gdi_surface(std::move(window));
    }

    Result<std::unique_ptr<BrowserContext>> create_browser_context(const std::filesystem::path& profile_dir) override {
        return webview2::create_context(profile_dir);
    }

    Result<std::unique_ptr<Browser>> create_browser(BrowserContext& context, Window& parent,
                                                    BrowserSetup setup) override {
        return webview2::create_browser(loader_, context, parent, std::move(setup));
    }

    // The page's input goes to the browser's own process; only accelerator
    // keys come back to this one.
    bool reports_player_input() const override { return false; }

private:
    webview2::Loader loader_;
};

}  // namespace

// Each call makes a new backend with its own Loader.
std::unique_ptr<Backend> create_native_backend() { return std::make_unique<Win32WebView2Backend>(); }

}  // namespace brindova::platform
