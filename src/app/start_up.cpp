// The program's start-up: the process environment, the loop, the stored
// settings and logins, the application state, and the run of the loop.

#include <iostream>

#include <imgui.h>
#include <utility>

#include "app/app.h"
#include "app/browser_environment.h"
#include "common/printable_text.h"
#include "platform/environment.h"
#include "platform/event_loop_proxy.h"

namespace brindova {

App::App(platform::Backend& backend, AppEventProxy proxy, WebViewManager manager,
         WebViewEventReceiver receiver, AppConfig loaded_config,
         std::vector<SavedCredential> loaded_credentials, CredentialStorage storage, AppServices services)
    : webviews(std::move(manager)),
      event_proxy(std::move(proxy)),
      webview_events(std::move(receiver)),
      config(std::move(loaded_config)),
      credentials(std::move(loaded_credentials)),
      credential_storage(std::move(storage)),
      gui_context(services.font_file),
      backend_(backend),
      services_(std::move(services)) {
    gui_context.make_current();
    SoftwareRenderer::declare_capabilities(ImGui::GetIO());
}

App::~App() {
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) webviews.release_slot_webview(slot);
    // The process ends soon after, without waiting for a burst to be over.
    webviews.write_held_counts();
    gui_input.reset();
    surface.reset();
    window.reset();
}

std::unique_ptr<App> build_app(platform::Backend& backend, platform::EventLoop& loop,
                               AppServices services) {
    AppEventProxy proxy{loop.waker()};
    // Read only: nothing is written at start.
    AppConfig config = AppConfig::load();
    // The user's keys are taken here, before any window, as the keyring may
    // prompt; saving a login later never waits on it.
    CredentialStorage storage;
    std::vector<SavedCredential> credentials = storage.load();
    auto [sender, receiver] = make_webview_event_channel();
    WebViewManager manager{backend, config, std::move(sender), proxy, services.url_opener};
    if (services.clock) manager.clock = services.clock;
    return std::make_unique<App>(backend, std::move(proxy), std::move(manager), std::move(receiver),
                                 std::move(config), std::move(credentials), std::move(storage),
                                 std::move(services));
}

int run_app(platform::Backend& backend, AppServices services) {
    // Before any browser exists: each one reads the switches when it starts.
    if (auto set = platform::set_environment_variable(std::string{BROWSER_ARGUMENTS_VARIABLE},
                                                      std::string{ADDITIONAL_BROWSER_ARGUMENTS});
        !set) {
        std::cerr << "Falha ao configurar o ambiente dos navegadores: " << printable_text(set.error().message) << '\n';
        return 1;
    }

    auto created_loop = backend.create_event_loop();
    if (!created_loop) {
        std::cerr << "Error: " << printable_text(created_loop.error().message) << '\n';
        return 1;
    }
    std::unique_ptr<platform::EventLoop> loop = std::move(*created_loop);

    Status outcome;
    std::optional<std::string> fatal_error;
    {
        std::unique_ptr<App> app = build_app(backend, *loop, std::move(services));
        outcome = loop->run(*app);
        fatal_error = app->fatal_error();
    }
    if (fatal_error) {
        std::cerr << printable_text(*fatal_error) << '\n';
        return 1;
    }
    if (!outcome) {
        std::cerr << "Error: " << printable_text(outcome.error().message) << '\n';
        return 1;
    }
    return 0;
}

}  // namespace brindova
