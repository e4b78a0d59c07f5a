#include "platform/windows/webview2_browser.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/windows/webview2_callback.h"
#include "platform/windows/webview2_com.h"
#include "platform/windows/webview2_environment_options.h"
#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_loop_state.h"
#include "platform/windows/win32_main_window.h"
#include "platform/windows/win32_wide_text.h"

namespace brindova::platform::webview2 {
namespace {

constexpr wchar_t HOST_WINDOW_CLASS[] = L"BrindovaBrowserHost";

// window.ipc for the page: a frozen object whose postMessage hands a text to
// the host. Only the top-level document gets it; the host listens on the
// browser's own message event, which frames never reach.
constexpr char BRIDGE_SCRIPT[] = R"JS((() => {
  if (window.top !== window) return;
  const webview = window.chrome && window.chrome.webview;
  if (!webview || typeof webview.postMessage !== 'function') return;
  const post = webview.postMessage.bind(webview);
  const postMessage = (text) => {
    if (typeof text !== 'string') return;
    post(text);
  };
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({ postMessage }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)JS";

Error failure(const char* what, HRESULT result) {
    return make_error(std::string(what) + ": " + win32::hresult_text(result));
}

Status check(const char* what, HRESULT result) {
    if (FAILED(result)) return failure(what, result);
    return ok_status();
}

// Takes a string that WebView2 allocated for the caller.
std::string take_text(LPWSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = win32::to_utf8(text);
    CoTaskMemFree(text);
    return utf8;
}

std::string current_source(ICoreWebView2* webview) {
    LPWSTR source = nullptr;
    if (webview == nullptr || FAILED(webview->get_Source(&source))) return {};
    return take_text(source);
}

Status register_host_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = DefWindowProcW;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = HOST_WINDOW_CLASS;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("browser host window class: " + win32::error_text(GetLastError()));
    }
    return ok_status();
}

int to_physical(double logical, double scale) {
    const double value = std::round(logical * scale);
    if (!(value > -2147483648.0)) return INT_MIN;
    if (!(value < 2147483647.0)) return INT_MAX;
    return static_cast<int>(value);
}

RECT physical_place(LogicalBounds bounds, double scale) {
    const int x = to_physical(bounds.x, scale);
    const int y = to_physical(bounds.y, scale);
    const int width = std::max(1, to_physical(bounds.width, scale));
    const int height = std::max(1, to_physical(bounds.height, scale));
    return RECT{x, y, x + width, y + height};
}

class WebView2Context final : public BrowserContext {
public:
    explicit WebView2Context(std::filesystem::path profile_dir) : profile_dir_(std::move(profile_dir)) {}
    const std::filesystem::path& profile_dir() const { return profile_dir_; }

private:
    std::filesystem::path profile_dir_;
};

// What the engine's event handlers reach; emptied when the browser goes, so
// an event that is still under way finds nothing to call.
struct CallbackTarget {
    BrowserCallbacks callbacks;
    bool allow_clipboard_read = false;
};

// The outcome of one asynchronous WebView2 call. It is awaited with
// pump_messages_until: the thread's messages go on being dispatched, and the
// window procedures only queue, so the shell is not re-entered meanwhile.
template <class T>
struct Completion {
    bool done = false;
    HRESULT result = E_PENDING;
    ComRef<T> value;
};

class WebView2Browser final : public Browser {
public:
    WebView2Browser(std::shared_ptr<win32::Win32MainWindow> window, BrowserSetup& setup)
        : window_(std::move(window)), target_(std::make_shared<CallbackTarget>()), bounds_(setup.bounds),
          visible_(setup.visible) {
        target_->callbacks = std::move(setup.callbacks);
        target_->allow_clipboard_read = setup.allow_clipboard_read;
    }

    ~WebView2Browser() override {
        window_->remove_move_listener(this);
        target_->callbacks = BrowserCallbacks{};
        webview_.reset();
        if (controller_) controller_->Close();
        controller_.reset();
        environment_.reset();
        if (host_ != nullptr) DestroyWindow(host_);
    }
    WebView2Browser(const WebView2Browser&) = delete;
    WebView2Browser& operator=(const WebView2Browser&) = delete;

    Status build(const Loader& loader, const WebView2Context& context, const BrowserSetup& setup);

    Status set_visible(bool visible) override {
        visible_ = visible;
        ShowWindow(host_, visible ? SW_SHOW : SW_HIDE);
        return check("IsVisible", controller_->put_IsVisible(visible ? TRUE : FALSE));
    }

    Status set_bounds(LogicalBounds bounds) override {
        bounds_ = bounds;
        return apply_bounds();
    }

    Status set_zoom(double zoom) override { return check("ZoomFactor", controller_->put_ZoomFactor(zoom)); }

    Status set_muted(bool muted) override {
        ComRef<ICoreWebView2_8> media = webview_.query<ICoreWebView2_8>();
        if (!media) return make_error(ErrorKind::Unsupported, "unsupported: this WebView2 runtime has no ICoreWebView2_8");
        return check("IsMuted", media->put_IsMuted(muted ? TRUE : FALSE));
    }

    Status set_memory_target(MemoryTarget target) override {
        ComRef<ICoreWebView2_19> memory = webview_.query<ICoreWebView2_19>();
        if (!memory) return make_error(ErrorKind::Unsupported, "unsupported: this WebView2 runtime has no ICoreWebView2_19");
        return check("MemoryUsageTargetLevel",
                     memory->put_MemoryUsageTargetLevel(target == MemoryTarget::Low ? MEMORY_USAGE_TARGET_LEVEL_LOW
                                                                                    : MEMORY_USAGE_TARGET_LEVEL_NORMAL));
    }

    Status navigate(std::string_view url) override {
        return check("Navigate", webview_->Navigate(win32::to_utf16(url).c_str()));
    }

    Status reload() override { return check("Reload", webview_->Reload()); }

    Status go_back() override {
        BOOL can_go_back = FALSE;
        if (SUCCEEDED(webview_->get_CanGoBack(&can_go_back)) && !can_go_back) {
            return make_error("no earlier page in the history");
        }
        return check("GoBack", webview_->GoBack());
    }

    Status evaluate_script(std::string_view script) override {
        auto ignore_result = make_callback<ICoreWebView2ExecuteScriptCompletedHandler>(
            [](HRESULT, LPCWSTR) { return S_OK; });
        return check("ExecuteScript", webview_->ExecuteScript(win32::to_utf16(script).c_str(), ignore_result.get()));
    }

    Status focus() override {
        return check("MoveFocus", controller_->MoveFocus(MOVE_FOCUS_REASON_PROGRAMMATIC));
    }

    Status give_focus_to_parent() override {
        SetLastError(ERROR_SUCCESS);
        if (SetFocus(window_->handle()) == nullptr && GetLastError() != ERROR_SUCCESS) {
            return make_error("SetFocus: " + win32::error_text(GetLastError()));
        }
        return ok_status();
    }

private:
    Status create_host();
    Status create_environment(const Loader& loader, const WebView2Context& context, const BrowserSetup& setup);
    Status create_controller();
    Status apply_settings(const BrowserSetup& setup);
    Status add_script(const std::string& script);
    Status add_handlers();

    Status apply_bounds() {
        const RECT place = physical_place(bounds_, window_->scale_factor());
        const int width = place.right - place.left;
        const int height = place.bottom - place.top;
        if (!SetWindowPos(host_, nullptr, place.left, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) {
            return make_error("SetWindowPos: " + win32::error_text(GetLastError()));
        }
        return check("Bounds", controller_->put_Bounds(RECT{0, 0, width, height}));
    }

    std::shared_ptr<win32::Win32MainWindow> window_;
    std::shared_ptr<CallbackTarget> target_;
    LogicalBounds bounds_;
    bool visible_;
    HWND host_ = nullptr;
    ComRef<ICoreWebView2Environment> environment_;
    ComRef<ICoreWebView2Controller> controller_;
    ComRef<ICoreWebView2> webview_;
};

Status WebView2Browser::build(const Loader& loader, const WebView2Context& context, const BrowserSetup& setup) {
    if (Status made = create_host(); !made) return made;
    if (Status made = create_environment(loader, context, setup); !made) return made;
    if (Status made = create_controller(); !made) return made;
    if (Status applied = apply_settings(setup); !applied) return applied;
    if (Status registered = add_script(BRIDGE_SCRIPT); !registered) return registered;
    if (!setup.page_script.empty()) {
        if (Status registered = add_script(setup.page_script); !registered) return registered;
    }
    if (Status registered = add_handlers(); !registered) return registered;
    // Pop-ups of the page (selection lists, menus) are placed from the
    // parent window's position, which WebView2 learns only when told.
    window_->add_move_listener(this, [controller = controller_.get()] {
        controller->NotifyParentWindowPositionChanged();
    });
    return check("Navigate", webview_->Navigate(win32::to_utf16(setup.start_url).c_str()));
}

Status WebView2Browser::create_host() {
    if (Status registered = register_host_class(); !registered) return registered;
    const RECT place = physical_place(bounds_, window_->scale_factor());
    const DWORD style = WS_CHILD | WS_CLIPCHILDREN | (visible_ ? WS_VISIBLE : 0);
    host_ = CreateWindowExW(0, HOST_WINDOW_CLASS, L"", style, place.left, place.top, place.right - place.left,
                            place.bottom - place.top, window_->handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (host_ == nullptr) return make_error("browser host window: " + win32::error_text(GetLastError()));
    return ok_status();
}

Status WebView2Browser::create_environment(const Loader& loader, const WebView2Context& context,
                                           const BrowserSetup& setup) {
    // Through the generic function type, which any exported function may be
    // converted from and back.
    auto create = reinterpret_cast<CreateEnvironmentWithOptions>(
        reinterpret_cast<void (*)()>(loader.create_environment()));
    auto options = make_environment_options(win32::to_utf16(setup.additional_browser_arguments),
                                            user_interface_language());
    auto completion = std::make_shared<Completion<ICoreWebView2Environment>>();
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [completion](HRESULT result, ICoreWebView2Environment* environment) {
            completion->result = result;
            completion->value = ComRef<ICoreWebView2Environment>::share(environment);
            completion->done = true;
            return S_OK;
        });
    const std::wstring profile = context.profile_dir().wstring();
    const HRESULT started = create(nullptr, profile.c_str(), options.get(), handler.get());
    if (FAILED(started)) return failure("CreateCoreWebView2EnvironmentWithOptions", started);
    win32::pump_messages_until([&] { return completion->done; });
    if (FAILED(completion->result)) return failure("WebView2 environment", completion->result);
    if (!completion->value) return make_error("WebView2 environment: none was created");
    environment_ = std::move(completion->value);
    return ok_status();
}

Status WebView2Browser::create_controller() {
    auto completion = std::make_shared<Completion<ICoreWebView2Controller>>();
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [completion](HRESULT result, ICoreWebView2Controller* controller) {
            completion->result = result;
            completion->value = ComRef<ICoreWebView2Controller>::share(controller);
            completion->done = true;
            return S_OK;
        });
    const HRESULT started = environment_->CreateCoreWebView2Controller(host_, handler.get());
    if (FAILED(started)) return failure("CreateCoreWebView2Controller", started);
    win32::pump_messages_until([&] { return completion->done; });
    if (FAILED(completion->result)) return failure("WebView2 controller", completion->result);
    if (!completion->value) return make_error("WebView2 controller: none was created");
    controller_ = std::move(completion->value);
    if (Status got = check("CoreWebView2", controller_->get_CoreWebView2(webview_.put())); !got) return got;
    if (!webview_) return make_error("CoreWebView2: none");
    return ok_status();
}

Status WebView2Browser::apply_settings(const BrowserSetup& setup) {
    ComRef<ICoreWebView2Settings> settings;
    if (Status got = check("Settings", webview_->get_Settings(settings.put())); !got) return got;
    if (!settings) return make_error("Settings: none");
    const BOOL zoom = setup.zoom_controls_enabled ? TRUE : FALSE;
    if (Status set = check("IsZoomControlEnabled", settings->put_IsZoomControlEnabled(zoom)); !set) return set;
    if (Status set = check("IsStatusBarEnabled", settings->put_IsStatusBarEnabled(FALSE)); !set) return set;
    if (Status set = check("AreDefaultContextMenusEnabled", settings->put_AreDefaultContextMenusEnabled(TRUE)); !set) {
        return set;
    }
    if (Status set = check("AreDevToolsEnabled", settings->put_AreDevToolsEnabled(FALSE)); !set) return set;
    if (Status set = check("IsScriptEnabled", settings->put_IsScriptEnabled(TRUE)); !set) return set;
    if (Status set = check("IsWebMessageEnabled", settings->put_IsWebMessageEnabled(TRUE)); !set) return set;
    // Later settings exist only on newer runtimes; an older one keeps its
    // defaults for them.
    if (auto settings4 = settings.query<ICoreWebView2Settings4>()) {
        if (Status set = check("IsGeneralAutofillEnabled", settings4->put_IsGeneralAutofillEnabled(TRUE)); !set) {
            return set;
        }
    }
    if (auto settings5 = settings.query<ICoreWebView2Settings5>()) {
        if (Status set = check("IsPinchZoomEnabled", settings5->put_IsPinchZoomEnabled(zoom)); !set) return set;
    }
    if (auto settings6 = settings.query<ICoreWebView2Settings6>()) {
        if (Status set = check("IsSwipeNavigationEnabled", settings6->put_IsSwipeNavigationEnabled(FALSE)); !set) {
            return set;
        }
    }
    if (auto controller2 = controller_.query<ICoreWebView2Controller2>()) {
        const Color background{setup.background.a, setup.background.r, setup.background.g, setup.background.b};
        if (Status set = check("DefaultBackgroundColor", controller2->put_DefaultBackgroundColor(background)); !set) {
            return set;
        }
    }
    if (Status set = check("IsVisible", controller_->put_IsVisible(visible_ ? TRUE : FALSE)); !set) return set;
    return apply_bounds();
}

// Waits for the registration, so the script is in place before the first
// navigation starts.
Status WebView2Browser::add_script(const std::string& script) {
    auto completion = std::make_shared<Completion<IUnknown>>();
    auto handler = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [completion](HRESULT result, LPCWSTR) {
            completion->result = result;
            completion->done = true;
            return S_OK;
        });
    const HRESULT started = webview_->AddScriptToExecuteOnDocumentCreated(win32::to_utf16(script).c_str(),
                                                                          handler.get());
    if (FAILED(started)) return failure("AddScriptToExecuteOnDocumentCreated", started);
    win32::pump_messages_until([&] { return completion->done; });
    return check("AddScriptToExecuteOnDocumentCreated", completion->result);
}

Status WebView2Browser::add_handlers() {
    const std::weak_ptr<CallbackTarget> weak = target_;
    EventToken token{};

    auto message = make_callback<ICoreWebView2WebMessageReceivedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_ipc_message || args == nullptr) return S_OK;
            LPWSTR text = nullptr;
            // Messages that are not strings are not part of the protocol.
            if (FAILED(args->TryGetWebMessageAsString(&text)) || text == nullptr) return S_OK;
            std::string received = take_text(text);
            // The address of the document that sent it, as the runtime knows
            // it; the page cannot choose it.
            LPWSTR source = nullptr;
            if (FAILED(args->get_Source(&source)) || source == nullptr) return S_OK;
            target->callbacks.on_ipc_message(std::move(received), take_text(source));
            return S_OK;
        });
    if (Status added = check("WebMessageReceived", webview_->add_WebMessageReceived(message.get(), &token)); !added) {
        return added;
    }

    auto starting = make_callback<ICoreWebView2NavigationStartingEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_navigation_starting || args == nullptr) return S_OK;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            if (!target->callbacks.on_navigation_starting(take_text(uri))) args->put_Cancel(TRUE);
            return S_OK;
        });
    if (Status added = check("NavigationStarting", webview_->add_NavigationStarting(starting.get(), &token)); !added) {
        return added;
    }

    auto loading = make_callback<ICoreWebView2ContentLoadingEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs*) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_page_load) return S_OK;
            target->callbacks.on_page_load(PageLoadKind::Started, current_source(sender));
            return S_OK;
        });
    if (Status added = check("ContentLoading", webview_->add_ContentLoading(loading.get(), &token)); !added) {
        return added;
    }

    auto completed = make_callback<ICoreWebView2NavigationCompletedEventHandler>(
        [weak](ICoreWebView2* sender, ICoreWebView2NavigationCompletedEventArgs*) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_page_load) return S_OK;
            target->callbacks.on_page_load(PageLoadKind::Finished, current_source(sender));
            return S_OK;
        });
    if (Status added = check("NavigationCompleted", webview_->add_NavigationCompleted(completed.get(), &token));
        !added) {
        return added;
    }

    auto new_window = make_callback<ICoreWebView2NewWindowRequestedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            auto target = weak.lock();
            if (!target || !target->callbacks.on_new_window_request || args == nullptr) return S_OK;
            LPWSTR uri = nullptr;
            if (FAILED(args->get_Uri(&uri))) return S_OK;
            if (target->callbacks.on_new_window_request(take_text(uri))) args->put_Handled(TRUE);
            return S_OK;
        });
    if (Status added = check("NewWindowRequested", webview_->add_NewWindowRequested(new_window.get(), &token));
        !added) {
        return added;
    }

    auto permission = make_callback<ICoreWebView2PermissionRequestedEventHandler>(
        [weak](ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
            auto target = weak.lock();
            if (!target || !target->allow_clipboard_read || args == nullptr) return S_OK;
            PermissionKind kind{};
            if (SUCCEEDED(args->get_PermissionKind(&kind)) && kind == PERMISSION_KIND_CLIPBOARD_READ) {
                args->put_State(PERMISSION_STATE_ALLOW);
            }
            return S_OK;
        });
    return check("PermissionRequested", webview_->add_PermissionRequested(permission.get(), &token));
}

}  // namespace

Status Loader::load() {
    if (create_environment_ != nullptr) return ok_status();
    HMODULE module = LoadLibraryExW(L"WebView2Loader.dll", nullptr,
                                    LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr) return make_error("WebView2Loader.dll: " + win32::error_text(GetLastError()));
    create_environment_ = GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions");
    if (create_environment_ == nullptr) {
        const DWORD error = GetLastError();
        FreeLibrary(module);
        return make_error("WebView2Loader.dll: CreateCoreWebView2EnvironmentWithOptions: " + win32::error_text(error));
    }
    return ok_status();
}

Result<std::unique_ptr<BrowserContext>> create_context(const std::filesystem::path& profile_dir) {
    if (profile_dir.empty()) return make_error("no profile folder");
    return std::unique_ptr<BrowserContext>(std::make_unique<WebView2Context>(profile_dir));
}

Result<std::unique_ptr<Browser>> create_browser(Loader& loader, BrowserContext& context, Window& parent,
                                                BrowserSetup setup) {
    auto* webview_context = dynamic_cast<WebView2Context*>(&context);
    auto* main_window = dynamic_cast<win32::Win32MainWindow*>(&parent);
    if (webview_context == nullptr || main_window == nullptr) {
        return make_error("the context or window was not created by the Windows backend");
    }
    if (Status loaded = loader.load(); !loaded) return loaded.error();
    auto browser = std::make_unique<WebView2Browser>(main_window->shared_from_this(), setup);
    if (Status built = browser->build(loader, *webview_context, setup); !built) return built.error();
    return std::unique_ptr<Browser>(std::move(browser));
}

}  // namespace brindova::platform::webview2
