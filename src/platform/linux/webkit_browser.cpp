#include "platform/linux/webkit_browser.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "platform/linux/gtk_main_window.h"
#include "platform/linux/posix_usable_folder.h"
#include "platform/linux/webkit_bridge_scripts.h"
#include "platform/linux/webkit_downloads.h"
#include "platform/linux/webkit_error_page.h"

namespace brindova::platform::linux_gtk {
namespace {

// Hidden views stay mapped but are moved this far beyond the window's left
// edge: an unmapped view stops the page's animation frames and timers
// altogether, while an off-screen one keeps running at the rate its page
// script chooses for hidden slots.
constexpr int OFFSCREEN_MARGIN = 64;

class WebKitBrowserContext final : public BrowserContext {
public:
    explicit WebKitBrowserContext(WebKitWebContext* context) : context_(context) {}
    ~WebKitBrowserContext() override { g_object_unref(context_); }
    WebKitBrowserContext(const WebKitBrowserContext&) = delete;
    WebKitBrowserContext& operator=(const WebKitBrowserContext&) = delete;

    WebKitWebContext* get() const { return context_; }

private:
    WebKitWebContext* context_;
};

std::string error_text(GError* error, std::string_view fallback) {
    std::string text = error != nullptr ? error->message : std::string(fallback);
    if (error != nullptr) g_error_free(error);
    return text;
}

Status check_address(const std::string& url) {
    GError* error = nullptr;
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, &error)) {
        return make_error("invalid address \"" + url + "\": " + error_text(error, "not a URI"));
    }
    return ok_status();
}

std::optional<std::string> string_at(JSCValue* array, guint index) {
    JSCValue* item = jsc_value_object_get_property_at_index(array, index);
    std::optional<std::string> text;
    if (jsc_value_is_string(item)) {
        gchar* chars = jsc_value_to_string(item);
        text = chars != nullptr ? chars : "";
        g_free(chars);
    }
    g_object_unref(item);
    return text;
}

std::string current_uri(WebKitWebView* view) {
    const gchar* uri = webkit_web_view_get_uri(view);
    return uri != nullptr ? uri : "";
}

// The character of a key pressed with Ctrl alone, or none for any other key
// or modifier combination.
std::optional<char> ctrl_key_character(const GdkEventKey& event) {
    const guint modifiers = event.state & static_cast<guint>(gtk_accelerator_get_default_mod_mask());
    if (modifiers != static_cast<guint>(GDK_CONTROL_MASK)) return std::nullopt;
    const guint32 character = gdk_keyval_to_unicode(gdk_keyval_to_lower(event.keyval));
    if (character == 0 || character > 0x7F) return std::nullopt;
    return static_cast<char>(character);
}

class WebKitBrowser final : public Browser {
public:
    WebKitBrowser(std::shared_ptr<GtkMainWindow> window, BrowserSetup setup)
        : window_(std::move(window)),
          callbacks_(std::move(setup.callbacks)),
          ctrl_shortcut_keys_(std::move(setup.ctrl_shortcut_keys)),
          bounds_(setup.bounds),
          visible_(setup.visible) {}

    ~WebKitBrowser() override {
        if (context_ != nullptr) {
            g_signal_handlers_disconnect_by_data(context_, this);
            g_object_unref(context_);
        }
        if (content_manager_ != nullptr) {
            g_signal_handlers_disconnect_by_data(content_manager_, this);
            g_object_unref(content_manager_);
        }
        if (view_ != nullptr) {
            g_signal_handlers_disconnect_by_data(view_, this);
            window_->remove_child_view(GTK_WIDGET(view_));
            gtk_widget_destroy(GTK_WIDGET(view_));
            g_object_unref(view_);
        }
    }
    WebKitBrowser(const WebKitBrowser&) = delete;
    WebKitBrowser& operator=(const WebKitBrowser&) = delete;

    Status build(WebKitBrowserContext& context, const BrowserSetup& setup, const WebEnginePolicy& policy);

    Status set_visible(bool visible) override {
        visible_ = visible;
        apply_place();
        return ok_status();
    }
    Status set_bounds(LogicalBounds bounds) override {
        bounds_ = bounds;
        apply_place();
        return ok_status();
    }
    Status set_zoom(double zoom) override {
        if (!(zoom > 0.0)) return make_error("zoom factor must be positive");
        webkit_web_view_set_zoom_level(view_, zoom);
        return ok_status();
    }
    Status set_muted(bool muted) override {
        webkit_web_view_set_is_muted(view_, muted ? TRUE : FALSE);
        return ok_status();
    }
    Status set_memory_target(MemoryTarget) override {
        return make_error(ErrorKind::Unsupported, "unsupported: WebKitGTK has no memory usage target");
    }
    Status navigate(std::string_view url) override {
        const std::string address(url);
        if (auto valid = check_address(address); !valid) return valid;
        webkit_web_view_load_uri(view_, address.c_str());
        return ok_status();
    }
    Status reload() override {
        webkit_web_view_reload(view_);
        return ok_status();
    }
    Status go_back() override {
        if (!webkit_web_view_can_go_back(view_)) return make_error("no earlier page in the history");
        webkit_web_view_go_back(view_);
        return ok_status();
    }
    Status evaluate_script(std::string_view script) override {
        webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        return ok_status();
    }
    Status focus() override {
        // A view that is not mapped yet cannot hold the focus; it takes it
        // when its first document commits.
        focus_on_commit_ = !committed_;
        if (committed_) gtk_widget_grab_focus(GTK_WIDGET(view_));
        return ok_status();
    }
    Status give_focus_to_parent() override {
        focus_on_commit_ = false;
        window_->focus_own_area();
        return ok_status();
    }
    std::optional<std::string> start_failure() const override { return start_failure_; }

private:
    void apply_place();
    void on_load_changed(WebKitLoadEvent event);

    static void load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept;
    static gboolean load_failed(WebKitWebView*, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                gpointer self) noexcept;
    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer self) noexcept;
    static GtkWidget* create_window(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept;
    static gboolean permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) noexcept;
    static void script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                               gpointer self) noexcept;
    static void web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                       gpointer self) noexcept;
    static void download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept;

    void report_download(std::string url) {
        if (callbacks_.on_download_requested) callbacks_.on_download_requested(std::move(url));
    }
    static gboolean button_pressed(GtkWidget*, GdkEventButton* event, gpointer self) noexcept;
    static gboolean key_changed(GtkWidget*, GdkEventKey* event, gpointer self) noexcept;
    static gboolean focus_left(GtkWidget*, GdkEventFocus*, gpointer self) noexcept;
    bool take_key(const GdkEventKey& event);
    void note_player_input(guint32 event_time);

    std::shared_ptr<GtkMainWindow> window_;
    BrowserCallbacks callbacks_;
    std::string ctrl_shortcut_keys_;
    // Keys whose press went to the program: their release is not the page's either.
    std::unordered_set<guint16> keys_taken_;
    // The event time of the last input reported: a key the page leaves
    // unconsumed passes the view a second time.
    std::optional<guint32> last_input_time_;
    LogicalBounds bounds_;
    bool visible_;
    bool committed_ = false;
    bool focus_on_commit_ = false;
    // The address whose error page is loading, until that page commits.
    std::string error_page_address_;
    std::optional<std::string> start_failure_;
    WebKitWebView* view_ = nullptr;
    WebKitUserContentManager* content_manager_ = nullptr;
    // Held while the browser listens to its downloads.
    WebKitWebContext* context_ = nullptr;
};

void add_user_script(WebKitUserContentManager* manager, const std::string& source, const char* world,
                     WebKitUserContentInjectedFrames frames) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), frames, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                     nullptr, nullptr)
            : webkit_user_script_new_for_world(source.c_str(), frames,
                                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                               nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

// WebKit slows the timers of a page it considers hidden to about one a
// second; the slots' page script chooses each page's pace instead.
void keep_hidden_pages_timers(WebKitSettings* settings) {
    WebKitFeatureList* features = webkit_settings_get_all_features();
    for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
        WebKitFeature* feature = webkit_feature_list_get(features, i);
        if (std::string_view(webkit_feature_get_identifier(feature)) == "HiddenPageDOMTimerThrottling") {
            webkit_settings_set_feature_enabled(settings, feature, FALSE);
        }
    }
    webkit_feature_list_unref(features);
}

// Loads that were stopped or turned into something else are not failures
// the player needs to read about.
bool is_interrupted_load(const GError* error) {
    return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
           g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
           g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

Status WebKitBrowser::build(WebKitBrowserContext& context, const BrowserSetup& setup,
                            const WebEnginePolicy& policy) {
    if (auto valid = check_address(setup.start_url); !valid) return valid;

    content_manager_ = webkit_user_content_manager_new();
    if (!webkit_user_content_manager_register_script_message_handler_in_world(
            content_manager_, IPC_HANDLER_NAME, IPC_WORLD_NAME)) {
        return make_error("WebKit refused the message handler");
    }
    g_signal_connect(content_manager_, "script-message-received::ipc", G_CALLBACK(script_message), this);
    // The bridge is for the top document only; the page script runs in every
    // frame and passes the program's calls on to the frames itself.
    add_user_script(content_manager_, isolated_world_bridge_script(), IPC_WORLD_NAME,
                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    add_user_script(content_manager_, page_world_bridge_script(), nullptr, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME);
    if (!setup.page_script.empty()) {
        add_user_script(content_manager_, setup.page_script, nullptr, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES);
    }

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    webkit_settings_set_media_playback_requires_user_gesture(settings, setup.autoplay_without_gesture ? FALSE : TRUE);
    keep_hidden_pages_timers(settings);
    if (policy.acceleration_off) {
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }
    WebKitWebsitePolicies* website_policies = webkit_website_policies_new_with_policies(
        "autoplay", setup.autoplay_without_gesture ? WEBKIT_AUTOPLAY_ALLOW : WEBKIT_AUTOPLAY_ALLOW_WITHOUT_SOUND,
        nullptr);

    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                         "user-content-manager", content_manager_, "settings",
                                         settings, "website-policies", website_policies, nullptr));
    g_object_unref(settings);
    g_object_unref(website_policies);
    g_object_ref_sink(view_);

    const GdkRGBA background{setup.background.r / 255.0, setup.background.g / 255.0,
                             setup.background.b / 255.0, setup.background.a / 255.0};
    webkit_web_view_set_background_color(view_, &background);

    g_signal_connect(view_, "load-changed", G_CALLBACK(load_changed), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(load_failed), this);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(create_window), this);
    g_signal_connect(view_, "permission-request", G_CALLBACK(permission_request), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(web_process_terminated), this);
    context_ = WEBKIT_WEB_CONTEXT(g_object_ref(context.get()));
    g_signal_connect(context_, "download-started", G_CALLBACK(download_started), this);
    // These run before the view's own handlers, which hand the input to the
    // page, so the page can neither fake nor hide what they see.
    g_signal_connect(view_, "button-press-event", G_CALLBACK(button_pressed), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(key_changed), this);
    g_signal_connect(view_, "key-release-event", G_CALLBACK(key_changed), this);
    g_signal_connect(view_, "focus-out-event", G_CALLBACK(focus_left), this);

    window_->add_child_view(GTK_WIDGET(view_), GdkRectangle{0, 0, 1, 1});
    apply_place();
    webkit_web_view_load_uri(view_, setup.start_url.c_str());
    return ok_status();
}

void WebKitBrowser::apply_place() {
    if (!committed_) return;  // not mapped before its first document (see create_webkit_browser)
    const int width = static_cast<int>(bounds_.width);
    const int height = static_cast<int>(bounds_.height);
    GdkRectangle place{bounds_.x, bounds_.y, width, height};
    if (!visible_) {
        place.x = -(width + OFFSCREEN_MARGIN);
        GtkWidget* view = GTK_WIDGET(view_);
        if (gtk_widget_has_focus(view)) window_->focus_own_area();
    }
    gtk_widget_set_can_focus(GTK_WIDGET(view_), visible_ ? TRUE : FALSE);
    window_->place_child_view(GTK_WIDGET(view_), place);
}

// [SECTION] engine callbacks

void WebKitBrowser::on_load_changed(WebKitLoadEvent event) {
    switch (event) {
        case WEBKIT_LOAD_STARTED:
        case WEBKIT_LOAD_REDIRECTED:
            if (callbacks_.on_navigation_starting && !callbacks_.on_navigation_starting(current_uri(view_))) {
                webkit_web_view_stop_loading(view_);
            }
            break;
        case WEBKIT_LOAD_COMMITTED:
            error_page_address_.clear();
            if (!committed_) {
                committed_ = true;
                gtk_widget_show(GTK_WIDGET(view_));
                apply_place();
                if (focus_on_commit_ && visible_) gtk_widget_grab_focus(GTK_WIDGET(view_));
                focus_on_commit_ = false;
            }
            if (callbacks_.on_page_load) callbacks_.on_page_load(PageLoadKind::Started, current_uri(view_));
            break;
        case WEBKIT_LOAD_FINISHED: {
            // A first load that failed before committing leaves the view
            // without an address: no page finished, its error page follows.
            const std::string uri = current_uri(view_);
            if (!uri.empty() && callbacks_.on_page_load) callbacks_.on_page_load(PageLoadKind::Finished, uri);
            break;
        }
    }
}

void WebKitBrowser::load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) noexcept {
    try {
        static_cast<WebKitBrowser*>(self)->on_load_changed(event);
    } catch (...) {
    }
}

gboolean WebKitBrowser::load_failed(WebKitWebView* view, WebKitLoadEvent, gchar* failing_uri, GError* error,
                                    gpointer self) noexcept {
    if (error == nullptr || is_interrupted_load(error)) return FALSE;
    try {
        auto* browser = static_cast<WebKitBrowser*>(self);
        const std::string address = failing_uri != nullptr ? failing_uri : "";
        // The error page itself failed: the engine's own page takes over.
        if (std::exchange(browser->error_page_address_, {}) == address) return FALSE;
        const std::string page = load_error_page(address, error->message != nullptr ? error->message : "");
        browser->error_page_address_ = address;
        // Shown as the failing address, so that reloading tries it again.
        webkit_web_view_load_alternate_html(view, page.c_str(), failing_uri, nullptr);
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

gboolean WebKitBrowser::decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                      WebKitPolicyDecisionType type, gpointer self) noexcept {
    auto* browser = static_cast<WebKitBrowser*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!is_download(response)) return FALSE;  // shown as WebKit shows it
        // Turned away before it becomes a download at all.
        webkit_policy_decision_ignore(decision);
        try {
            browser->report_download(request_address(webkit_response_policy_decision_get_request(response)));
        } catch (...) {
        }
        return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) return FALSE;
    try {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (browser->callbacks_.on_new_window_request) {
            browser->callbacks_.on_new_window_request(uri != nullptr ? uri : "");
        }
    } catch (...) {
    }
    // No window of the engine's own ever opens.
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

GtkWidget* WebKitBrowser::create_window(WebKitWebView*, WebKitNavigationAction* action, gpointer self) noexcept {
    try {
        auto* browser = static_cast<WebKitBrowser*>(self);
        const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        if (browser->callbacks_.on_new_window_request) {
            browser->callbacks_.on_new_window_request(uri != nullptr ? uri : "");
        }
    } catch (...) {
    }
    return nullptr;
}

// Reading the clipboard is for the slot's top-level document alone, but
// WebKitGTK's request names neither the frame nor the origin that asks: an
// ad frame's request looks like the game's. What cannot be attributed is
// denied. WebKit asks only for content that another origin or program put on
// the clipboard; pasting with the keyboard or the menu asks nothing.
gboolean WebKitBrowser::permission_request(WebKitWebView*, WebKitPermissionRequest* request, gpointer) noexcept {
    if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) {
        webkit_permission_request_deny(request);
        return TRUE;
    }
    return FALSE;
}

void WebKitBrowser::script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                   gpointer self) noexcept {
    try {
        auto* browser = static_cast<WebKitBrowser*>(self);
        if (!browser->callbacks_.on_ipc_message) return;
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        // Only the bridge's own world can post here: [sender origin, text].
        if (!jsc_value_is_array(value)) return;
        std::optional<std::string> sender = string_at(value, 0);
        std::optional<std::string> message = string_at(value, 1);
        if (!sender || !message) return;
        browser->callbacks_.on_ipc_message(std::move(*message), std::move(*sender));
    } catch (...) {
    }
}

std::string termination_reason(WebKitWebProcessTerminationReason reason) {
    switch (reason) {
        case WEBKIT_WEB_PROCESS_CRASHED: return "the page process crashed";
        case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "the page process ran out of memory";
        case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "the page process was ended";
    }
    return "the page process ended";
}

// The page process starts after the view was created; ending before its
// first page showed, it is a creation that failed, and the shell makes the
// slot again. A later end leaves the page blank until the shell reloads it.
void WebKitBrowser::web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self) noexcept {
    try {
        auto* browser = static_cast<WebKitBrowser*>(self);
        if (browser->start_failure_) return;
        if (!browser->committed_) {
            browser->start_failure_ = termination_reason(reason) + " before it showed a page";
            return;
        }
        if (browser->callbacks_.on_process_failed) {
            browser->callbacks_.on_process_failed(ProcessFailureKind::PageProcess, termination_reason(reason));
        }
    } catch (...) {
    }
}

// Downloads that start without a response to decide on (a link with a
// download attribute, the context menu's save entries). The context's own
// handler, connected first, has already cancelled it.
void WebKitBrowser::download_started(WebKitWebContext*, WebKitDownload* download, gpointer self) noexcept {
    try {
        auto* browser = static_cast<WebKitBrowser*>(self);
        if (webkit_download_get_web_view(download) != browser->view_) return;
        browser->report_download(request_address(webkit_download_get_request(download)));
    } catch (...) {
    }
}

// [SECTION] the player's input

void WebKitBrowser::note_player_input(guint32 event_time) {
    if (last_input_time_ == event_time) return;
    last_input_time_ = event_time;
    if (callbacks_.on_player_input) callbacks_.on_player_input();
}

// Events another X client sent are nobody's clicks or keys.
gboolean WebKitBrowser::button_pressed(GtkWidget*, GdkEventButton* event, gpointer self) noexcept {
    try {
        if (event->type == GDK_BUTTON_PRESS && event->send_event == 0) {
            static_cast<WebKitBrowser*>(self)->note_player_input(event->time);
        }
    } catch (...) {
    }
    return FALSE;
}

gboolean WebKitBrowser::key_changed(GtkWidget*, GdkEventKey* event, gpointer self) noexcept {
    try {
        return static_cast<WebKitBrowser*>(self)->take_key(*event) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// A shortcut that moves the keyboard to another slot has its release go
// there: the keys taken here are let go with the focus, or their next press
// would pass for a repeat.
gboolean WebKitBrowser::focus_left(GtkWidget*, GdkEventFocus*, gpointer self) noexcept {
    static_cast<WebKitBrowser*>(self)->keys_taken_.clear();
    return FALSE;
}

// The program's shortcut keys never reach the page, so they act once, here,
// and never come back to the window unconsumed; every other key goes on.
bool WebKitBrowser::take_key(const GdkEventKey& event) {
    if (event.send_event != 0) return false;
    if (event.type == GDK_KEY_RELEASE) return keys_taken_.erase(event.hardware_keycode) > 0;
    const std::optional<char> character = ctrl_key_character(event);
    if (character && ctrl_shortcut_keys_.find(*character) != std::string::npos) {
        // A press of a key taken and not let go is the keyboard repeating
        // it: the shortcut has acted once already.
        const bool repeat = !keys_taken_.insert(event.hardware_keycode).second;
        if (!repeat && callbacks_.on_shortcut_key) callbacks_.on_shortcut_key(std::string(1, *character));
        return true;
    }
    // A press that goes on to the page (the key repeating after Ctrl was let
    // go, or pressed again after its release went elsewhere) makes its
    // release the page's too.
    keys_taken_.erase(event.hardware_keycode);
    note_player_input(event.time);
    return false;
}

}  // namespace

Result<std::unique_ptr<BrowserContext>> create_webkit_context(const std::filesystem::path& profile_dir,
                                                              const WebEnginePolicy& policy) {
    // WebKit aborts the whole program when its processes cannot use the
    // profile, so whatever can be checked is checked before it is asked.
    const std::filesystem::path cache_path = profile_dir / "cache";
    std::error_code ignored;
    std::filesystem::create_directories(cache_path, ignored);
    for (const std::filesystem::path& folder : {profile_dir, cache_path}) {
        if (auto usable = posix::check_usable_folder(folder); !usable) return usable.error();
    }
    const std::string data_dir = profile_dir.string();
    const std::string cache_dir = cache_path.string();
    const std::string cookies = (profile_dir / "cookies.sqlite").string();
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr);
    if (manager == nullptr) return make_error("WebKit could not create the profile in " + data_dir);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    g_object_unref(manager);
    if (context == nullptr) return make_error("WebKit could not create a web context");
    webkit_web_context_set_sandbox_enabled(context, policy.sandbox ? TRUE : FALSE);
    cancel_every_download(context);
    webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    return std::unique_ptr<BrowserContext>(std::make_unique<WebKitBrowserContext>(context));
}

Result<std::unique_ptr<Browser>> create_webkit_browser(BrowserContext& context, Window& parent,
                                                       BrowserSetup setup, const WebEnginePolicy& policy) {
    auto* webkit_context = dynamic_cast<WebKitBrowserContext*>(&context);
    auto* gtk_window = dynamic_cast<GtkMainWindow*>(&parent);
    if (webkit_context == nullptr || gtk_window == nullptr) {
        return make_error("the context or window was not created by the GTK backend");
    }
    auto browser = std::make_unique<WebKitBrowser>(gtk_window->shared_from_this(), setup);
    if (auto built = browser->build(*webkit_context, setup, policy); !built) return built.error();
    return std::unique_ptr<Browser>(std::move(browser));
}

}  // namespace brindova::platform::linux_gtk
