#pragma once

// The single application state of the run and the shell's operations on it.
// Everything here runs on the main thread; worker threads reach it only
// through copies of the event-loop proxy.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "shell_types/app_event.h"
#include "shell_types/app_state.h"
#include "app/update_workers_seam.h"
#include "common/slot_defaults.h"
#include "config/app_config.h"
#include "credentials/credential_storage.h"
#include "credentials/saved_credential.h"
#include "platform/backend.h"
#include "platform/default_browser.h"
#include "platform/event_loop.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "render/software_renderer.h"
#include "ui/frame.h"
#include "ui/gui_context.h"
#include "ui/gui_input.h"
#include "webview_manager/webview_event_channel.h"
#include "webview_manager/webview_manager.h"

namespace brindova {

// A login declined in this run: the slot's id and the question's origin, user
// name and password, compared byte for byte.
struct CredentialKey {
    std::uint64_t slot_id = 0;
    std::string origin;
    std::string username;
    std::string password;
    auto operator<=>(const CredentialKey&) const = default;
};
using DeclinedCredentials = std::set<CredentialKey>;

// The GUI pass calls this once per frame to build the interface; the program
// uses ui_frame, tests script a frame's actions and layouts through it.
using UiFrameRoot = std::function<UiFrameResult(const UiFrameInput&, UiEditing&)>;

// Everything the first resume and the loop's frames need from outside the
// App, so that tests can run the whole shell on the fake backend.
struct AppServices {
    UiFrameRoot frame_root = ui_frame;
    UpdateWorkers update_workers;
    // Opens pop-up links in the user's default browser.
    platform::UrlOpener url_opener;
    // The interface's proportional font; without one the GUI's built-in font
    // serves.
    std::optional<std::filesystem::path> font_file;
    // The time slot retries are scheduled by; none: the system's steady clock.
    SteadyClock clock;

    // What the program runs with: the real updater, the system's
    // default-browser opener and the system font.
    static AppServices native();
};

class App final : public platform::EventLoopHandler {
public:
    App(platform::Backend& backend, AppEventProxy proxy, WebViewManager manager,
        WebViewEventReceiver receiver, AppConfig loaded_config,
        std::vector<SavedCredential> loaded_credentials, CredentialStorage storage, AppServices services);
    // The slot browsers go before the window that holds them.
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // platform::EventLoopHandler
    void resumed(platform::ActiveEventLoop& loop) override;
    void window_event(platform::ActiveEventLoop& loop, platform::WindowId window_id,
                      const platform::WindowEvent& event) override;
    void user_wake(platform::ActiveEventLoop& loop) override;
    void about_to_wait(platform::ActiveEventLoop& loop) override;

    void handle_app_event(platform::ActiveEventLoop& loop, AppEvent event);
    void redraw();
    void apply_slot_layout(std::size_t slot, const SlotLayout& layout);
    // Returns whether any action changed the settings.
    bool apply_ui_actions(UiActions actions);
    // Returns whether a repaint is wanted.
    bool drain_webview_events();
    bool apply_webview_event(WebViewEvent event);
    // Returns whether the key was taken.
    bool handle_shortcut_key(std::string_view key);
    // Whether `key` is one that handle_shortcut_key acts on.
    static bool is_shortcut_key(std::string_view key);

    // A failure that ends the program: the loop was told to exit and nothing
    // more is done; the start-up code reports the message.
    const std::optional<std::string>& fatal_error() const { return fatal_error_; }

    // The members of the application state.
    ViewMode view = ViewGrid{};
    std::optional<std::size_t> color_editor_slot;
    std::optional<std::size_t> rename_slot;
    std::optional<std::size_t> url_input_slot;
    std::string edit_text;
    std::string url_input;
    std::optional<PendingCredential> pending_credential;
    bool rename_focus_pending = false;
    std::array<std::uint8_t, 3> editor_rgb{SLOT_PALETTE[0].color.r, SLOT_PALETTE[0].color.g,
                                           SLOT_PALETTE[0].color.b};
    std::optional<std::size_t> focus_request;
    WebViewManager webviews;
    std::optional<ui::GuiInput> gui_input;
    AppEventProxy event_proxy;
    WebViewEventReceiver webview_events;
    SoftwareRenderer renderer;
    AppConfig config;
    std::vector<SavedCredential> credentials;
    CredentialStorage credential_storage;
    UpdateStatus update_status = update_status::Checking{};
    ui::GuiContext gui_context;
    DeclinedCredentials declined_credentials;
    std::shared_ptr<platform::Window> window;
    std::unique_ptr<platform::Surface> surface;
    platform::Modifiers modifiers;

private:
    void start_window(platform::ActiveEventLoop& loop);
    void handle_main_window_event(platform::ActiveEventLoop& loop, const platform::WindowEvent& event);
    bool handle_key_shortcut(const platform::KeyboardInput& input);
    void react_to_window_event(platform::ActiveEventLoop& loop, const platform::WindowEvent& event);
    void request_redraw();
    // Once the loop was told to end, later events change nothing.
    void end_loop(platform::ActiveEventLoop& loop);
    void fail(platform::ActiveEventLoop& loop, std::string message);
    bool any_shown_slot_needs_placing() const;
    bool any_failure_text_changed() const;

    void drive_open_slot(std::size_t slot, const SlotLayout& layout);
    void push_saved_logins(std::size_t slot);

    bool apply_ui_action(const UiAction& action);
    bool apply_zoom_step(std::size_t slot, float delta);
    void save_pending_credential();
    void decline_pending_credential();
    void clear_saved_credentials(std::size_t slot);
    void release_editors();

    bool capture_credential(webview_event::CredentialCaptured captured);
    SlotConfig* slot_config(std::size_t slot);

    platform::Backend& backend_;
    AppServices services_;
    std::optional<std::string> fatal_error_;
    bool loop_ending_ = false;
    std::optional<std::uint64_t> uploaded_font_version_;
    // The surface generation the renderer last painted; none for a surface
    // it has not painted yet.
    std::optional<std::uint64_t> painted_surface_generation_;
    // The failure texts the last frame drew in the slots' areas; a slot
    // whose text changed since needs a frame to show it.
    std::array<std::optional<std::string>, SLOT_COUNT> failures_drawn_;
};

// Steps of the start-up after the loop exists: the stored settings and
// logins, the web-view channel, the slot records and the application state.
std::unique_ptr<App> build_app(platform::Backend& backend, platform::EventLoop& loop,
                               AppServices services);

// The whole run on the given backend: start-up, the event loop, release.
// Returns the process's exit status.
int run_app(platform::Backend& backend, AppServices services);

}  // namespace brindova
