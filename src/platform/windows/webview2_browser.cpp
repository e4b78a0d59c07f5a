/*
 * Embeds a WebView2 browser in a child host window of the main window. create_browser loads the
 * loader library, then builds a shared BrowserCore and a WebView2Browser that owns it, and then
 * starts an asynchronous chain: environment, controller, settings, the scripts one at a time, and
 * finally the first navigation. Each step arms a timer on the host window, so a runtime that never
 * answers fails the core instead of leaving it starting forever. While the core is Starting, most
 * setters record their wish in WantedState and finish_creation replays it. Once the core is Failed
 * or Released, calls return an error and late completion handlers do nothing.
 */
#include "platform/windows/webview2_browser.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/windows/webview2_callback.h"
#include "platform/windows/webview2_com.h"
#include "platform/windows/webview2_environment_options.h"
#include "platform/windows/webview2_page_events.h"
#include "platform/windows/webview2_support.h"
#include "platform/windows/win32_main_window.h"

namespace brindova::platform::webview2 {
namespace {

// Registered once per process; each later browser finds the class already there.
constexpr wchar_t HOST_WINDOW_CLASS[] = L"BrindovaBrowserHost";
// There is one timer id per host, so arming it again replaces the running wait rather than adding
// a second one.
constexpr UINT_PTR ANSWER_TIMER = 1;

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

// Rounds to the nearest pixel and clamps the result to int's range. A NaN fails both comparisons
// and gives INT_MIN. Example: 100.5 logical at scale 1.5 is 150.75, which rounds to 151.
int to_physical(double logical, double scale) {
    const double value = std::round(logical * scale);
    if (!(value > -2147483648.0)) return INT_MIN;
    if (!(value < 2147483647.0)) return INT_MAX;
    return static_cast<int>(value);
}

// Width and height are kept at one pixel or more. Example: bounds {10, 20, 0.2, 300} at scale 2
// give x 20, y 40, width max(1, 0) = 1 and height 600, so the rect is {20, 40, 21, 640}.
RECT physical_place(LogicalBounds bounds, double scale) {
    const int x = to_physical(bounds.x, scale);
    const int y = to_physical(bounds.y, scale);
    const int width = std::max(1, to_physical(bounds.width, scale));
    const int height = std::max(1, to_physical(bounds.height, scale));
    return RECT{x, y, x + width, y + height};
}

// Holds the folder in which the runtime keeps its profile data; create_browser accepts only
// contexts of this type.
class WebView2Context final : public BrowserContext {
public:
    explicit WebView2Context(std::filesystem::path profile_dir) : profile_dir_(std::move(profile_dir)) {}
    const std::filesystem::path& profile_dir() const { return profile_dir_; }

private:
    std::filesystem::path profile_dir_;
};

// What the browser was told while the runtime was still making it.
struct WantedState {
    // Replaced when the shell navigates before the browser is ready, so the first navigation goes
    // to the latest URL.
    std::wstring start_url;
    // Kept even after it has been applied, because apply_bounds recomputes the pixels from it and
    // the current scale.
    LogicalBounds bounds;
    bool visible = true;
    // An unset optional means the shell never asked, and finish_creation then leaves the runtime's
    // default in place.
    std::optional<double> zoom;
    std::optional<bool> muted;
    std::optional<MemoryTarget> memory_target;
    // Set by focus while starting and cleared by give_focus_to_parent, so only the last of the two
    // requests counts.
    bool focus = false;
    // Filled by evaluate_script while starting; the scripts run in arrival order after the first
    // navigation is issued.
    std::vector<std::wstring> scripts_to_run;
};

// One slot's browser, shared between the Browser the shell holds and the
// handlers of the creation's steps: the runtime may answer after the browser
// was released, or never, and each handler keeps what it reaches alive
// until it is let go.
class BrowserCore final : public std::enable_shared_from_this<BrowserCore> {
public:
    // Moves the callbacks out of `setup`, so the caller's copy loses them. Queues the bridge
    // script first and the page's own script second, the latter only when it is non-empty.
    BrowserCore(std::shared_ptr<win32::Win32MainWindow> window, BrowserSetup& setup, CreationLimits limits)
        : window_(std::move(window)), target_(std::make_shared<PageEventTarget>()), limits_(limits),
          background_(setup.background), zoom_controls_enabled_(setup.zoom_controls_enabled) {
        target_->callbacks = std::move(setup.callbacks);
        target_->ctrl_shortcut_keys = setup.ctrl_shortcut_keys;
        target_->allow_clipboard_read = setup.allow_clipboard_read;
        wanted_.start_url = win32::to_utf16(setup.start_url);
        wanted_.bounds = setup.bounds;
        wanted_.visible = setup.visible;
        scripts_.push_back(win32::to_utf16(BRIDGE_SCRIPT));
        if (!setup.page_script.empty()) scripts_.push_back(win32::to_utf16(setup.page_script));
    }
    BrowserCore(const BrowserCore&) = delete;
    BrowserCore& operator=(const BrowserCore&) = delete;

    Status start(const Loader& loader, const WebView2Context& context, const std::string& browser_arguments);
    // The shell let the browser go: nothing of it is called any more.
    void release();

    // Set only by fail; it stays empty while starting, once ready, and after a release without a
    // failure.
    std::optional<std::string> start_failure() const { return failure_; }
    // The runtime let the time for one step pass without an answer.
    void answer_time_passed();

    Status set_visible(bool visible);
    Status set_bounds(LogicalBounds bounds);
    Status set_zoom(double zoom);
    Status set_muted(bool muted);
    Status set_memory_target(MemoryTarget target);
    Status navigate(std::string_view url);
    Status reload();
    Status go_back();
    Status evaluate_script(std::string_view script);
    Status focus();
    Status give_focus_to_parent();

private:
    // Starting is left once, for Ready in finish_creation or Failed through fail. release sets
    // Released from any phase. Every asynchronous handler first checks that the phase is still
    // Starting.
    enum class Phase { Starting, Ready, Failed, Released };

    Status create_host();
    void environment_created(HRESULT result, ICoreWebView2Environment* environment);
    void controller_created(HRESULT result, ICoreWebView2Controller* controller);
    Status apply_settings();
    void register_script(std::size_t index);
    void finish_creation();
    void fail(std::string reason);
    void let_runtime_go();
    void wait_for_answer();
    Status apply_bounds();
    Status unusable() const;

    // Used for the scale factor, the parent handle, redraw requests and move listeners, both while
    // starting and once ready.
    std::shared_ptr<win32::Win32MainWindow> window_;
    // Shared with the page event handlers; release empties its callbacks, so page events arriving
    // afterwards reach nothing of the shell.
    std::shared_ptr<PageEventTarget> target_;
    CreationLimits limits_;
    Rgba8 background_;
    bool zoom_controls_enabled_;
    std::vector<std::wstring> scripts_;
    WantedState wanted_;
    Phase phase_ = Phase::Starting;
    std::optional<std::string> failure_;
    // The window the controller is parented to. Its user data points back at this core until
    // release clears it.
    HWND host_ = nullptr;
    ComRef<ICoreWebView2Environment> environment_;
    ComRef<ICoreWebView2Controller> controller_;
    ComRef<ICoreWebView2> webview_;
};

// The host window's pointer to its core is cleared before the window goes,
// and the window goes before the core.
LRESULT CALLBACK host_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // The timer fires once per wait: it is killed on its first tick, before the core is told.
    // Exceptions are swallowed because the procedure is noexcept.
    if (message == WM_TIMER && wparam == ANSWER_TIMER) {
        KillTimer(window, ANSWER_TIMER);
        try {
            // Null once release has cleared the user data, so a tick that was already queued is
            // dropped.
            auto* core = reinterpret_cast<BrowserCore*>(GetWindowLongPtrW(window, GWLP_USERDATA));
            if (core != nullptr) core->answer_time_passed();
        } catch (...) {
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A second browser finds the class registered, and ERROR_CLASS_ALREADY_EXISTS counts as success.
Status register_host_class() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = host_window_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    window_class.lpszClassName = HOST_WINDOW_CLASS;
    if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        return make_error("browser host window class: " + win32::error_text(GetLastError()));
    }
    return ok_status();
}

// Ignored unless still starting, because a tick can already be queued when the step's answer
// arrives. %g prints the limit compactly; for example, 2.5 seconds prints as "2.5".
void BrowserCore::answer_time_passed() {
    if (phase_ != Phase::Starting) return;
    const auto seconds = std::chrono::duration<double>(limits_.answer_time).count();
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    fail(std::string("the WebView2 runtime did not answer within ") + text + " s");
}

// Creates the host at the wanted bounds but hidden. It stores a raw pointer to this core in the
// user data so that timer ticks can reach it; release clears the pointer before the window is
// destroyed.
Status BrowserCore::create_host() {
    if (Status registered = register_host_class(); !registered) return registered;
    const RECT place = physical_place(wanted_.bounds, window_->scale_factor());
    // Shown once the browser is in it: until then the slot's own drawing
    // stays in view.
    const DWORD style = WS_CHILD | WS_CLIPCHILDREN;
    host_ = CreateWindowExW(0, HOST_WINDOW_CLASS, L"", style, place.left, place.top, place.right - place.left,
                            place.bottom - place.top, window_->handle(), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (host_ == nullptr) return make_error("browser host window: " + win32::error_text(GetLastError()));
    SetWindowLongPtrW(host_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return ok_status();
}

// Each answer of the runtime starts the wait for the next one anew.
void BrowserCore::wait_for_answer() {
    // Clamped to the range SetTimer accepts: a zero or negative limit becomes 1 ms, and a longer
    // limit becomes USER_TIMER_MAXIMUM.
    const auto milliseconds = std::clamp<long long>(limits_.answer_time.count(), 1, USER_TIMER_MAXIMUM);
    SetTimer(host_, ANSWER_TIMER, static_cast<UINT>(milliseconds), nullptr);
}

// Arms the first wait, then asks for the environment. The handler holds a shared reference to the
// core, which keeps it alive until the runtime answers or drops the handler. A synchronous refusal
// returns an error to create_browser, whose browser then releases the core.
Status BrowserCore::start(const Loader& loader, const WebView2Context& context,
                          const std::string& browser_arguments) {
    if (Status made = create_host(); !made) return made;
    // Through the generic function type, which any exported function may be
    // converted from and back.
    auto create = reinterpret_cast<CreateEnvironmentWithOptions>(
        reinterpret_cast<void (*)()>(loader.create_environment()));
    auto options = make_environment_options(win32::to_utf16(browser_arguments), user_interface_language());
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [core = shared_from_this()](HRESULT result, ICoreWebView2Environment* environment) {
            core->environment_created(result, environment);
            return S_OK;
        });
    wait_for_answer();
    const std::wstring profile = context.profile_dir().wstring();
    // The null first argument asks the loader for the installed runtime rather than one in a given
    // folder.
    const HRESULT started = create(nullptr, profile.c_str(), options.get(), handler.get());
    if (FAILED(started)) return failure("CreateCoreWebView2EnvironmentWithOptions", started);
    return ok_status();
}

// Does nothing after a failure or a release. Otherwise it keeps its own reference to the
// environment, asks for a controller in the host window, and restarts the wait for that answer.
void BrowserCore::environment_created(HRESULT result, ICoreWebView2Environment* environment) {
    if (phase_ != Phase::Starting) return;
    if (FAILED(result)) return fail(failure("WebView2 environment", result).message);
    if (environment == nullptr) return fail("WebView2 environment: none was created");
    environment_ = ComRef<ICoreWebView2Environment>::share(environment);
    auto handler = make_callback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [core = shared_from_this()](HRESULT answer, ICoreWebView2Controller* controller) {
            core->controller_created(answer, controller);
            return S_OK;
        });
    wait_for_answer();
    const HRESULT started = environment_->CreateCoreWebView2Controller(host_, handler.get());
    // A synchronous refusal fails the core; let_runtime_go then kills the timer that was just
    // armed.
    if (FAILED(started)) fail(failure("CreateCoreWebView2Controller", started).message);
}

void BrowserCore::controller_created(HRESULT result, ICoreWebView2Controller* controller) {
    if (phase_ != Phase::Starting) {
        // Made for a browser that is gone or gave up: closed at once.
        if (SUCCEEDED(result) && controller != nullptr) controller->Close();
        return;
    }
    if (FAILED(result)) return fail(failure("WebView2 controller", result).message);
    if (controller == nullptr) return fail("WebView2 controller: none was created");
    controller_ = ComRef<ICoreWebView2Controller>::share(controller);
    // Every failure from here on goes through fail, which closes the controller stored just above.
    if (Status got = check("CoreWebView2", controller_->get_CoreWebView2(webview_.put())); !got) {
        return fail(got.error().message);
    }
    if (!webview_) return fail("CoreWebView2: none");
    if (Status applied = apply_settings(); !applied) return fail(applied.error().message);
    register_script(0);
}

// Each write is checked, and the first refusal aborts the creation. Pinch zoom follows the same
// flag as the zoom controls, and the default context menus stay on while the dev tools, the status
// bar and swipe navigation are off.
Status BrowserCore::apply_settings() {
    ComRef<ICoreWebView2Settings> settings;
    if (Status got = check("Settings", webview_->get_Settings(settings.put())); !got) return got;
    if (!settings) return make_error("Settings: none");
    const BOOL zoom = zoom_controls_enabled_ ? TRUE : FALSE;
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
        // The colour is built with alpha first, then red, green and blue, so the Rgba8 fields are
        // reordered.
        const Color background{background_.a, background_.r, background_.g, background_.b};
        if (Status set = check("DefaultBackgroundColor", controller2->put_DefaultBackgroundColor(background)); !set) {
            return set;
        }
    }
    // Only the controller gets the wanted visibility here; the host window stays hidden until
    // set_visible runs in finish_creation.
    if (Status set = check("IsVisible", controller_->put_IsVisible(wanted_.visible ? TRUE : FALSE)); !set) return set;
    return apply_bounds();
}

// The scripts are registered one after the other, each once the previous one
// is in place, so both run before the first page's own scripts.
void BrowserCore::register_script(std::size_t index) {
    // Reaching the count ends the chain. With the bridge and a page script, the calls go 0, 1,
    // then 2, and 2 calls finish_creation.
    if (index == scripts_.size()) return finish_creation();
    auto handler = make_callback<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
        [core = shared_from_this(), index](HRESULT result, LPCWSTR) {
            // A late answer for a core that has failed or been released is dropped without going
            // on to the next script.
            if (core->phase_ != Phase::Starting) return S_OK;
            if (FAILED(result)) {
                core->fail(failure("AddScriptToExecuteOnDocumentCreated", result).message);
            } else {
                core->register_script(index + 1);
            }
            return S_OK;
        });
    wait_for_answer();
    const HRESULT started = webview_->AddScriptToExecuteOnDocumentCreated(scripts_[index].c_str(), handler.get());
    if (FAILED(started)) fail(failure("AddScriptToExecuteOnDocumentCreated", started).message);
}

void BrowserCore::finish_creation() {
    // No further answer is awaited, so the last wait is stopped before anything else can fail.
    KillTimer(host_, ANSWER_TIMER);
    if (Status added = add_page_event_handlers(webview_.get(), target_); !added) return fail(added.error().message);
    if (Status added = add_shortcut_key_handler(controller_.get(), target_); !added) return fail(added.error().message);
    // Pop-ups of the page (selection lists, menus) are placed from the
    // parent window's position, which WebView2 learns only when told.
    window_->add_move_listener(this, [controller = controller_.get()] {
        controller->NotifyParentWindowPositionChanged();
    });
    if (Status navigated = check("Navigate", webview_->Navigate(wanted_.start_url.c_str())); !navigated) {
        return fail(navigated.error().message);
    }
    // Ready is set only after Navigate was accepted, so the replays below go to the runtime
    // instead of back into WantedState.
    phase_ = Phase::Ready;
    // The visibility may have changed while the scripts were registered.
    (void)set_visible(wanted_.visible);
    // What the shell set meanwhile; a failure leaves the browser usable, as
    // it would have right after a creation.
    if (wanted_.zoom) (void)set_zoom(*wanted_.zoom);
    // A mute or memory target the runtime does not support is dropped silently here, just like a
    // failed zoom.
    if (wanted_.muted) (void)set_muted(*wanted_.muted);
    if (wanted_.memory_target) (void)set_memory_target(*wanted_.memory_target);
    // std::exchange empties the queue before the scripts run, so none of them is kept for a second
    // replay.
    for (const std::wstring& script : std::exchange(wanted_.scripts_to_run, {})) {
        (void)evaluate_script(win32::to_utf8(script));
    }
    // Cleared as it is read, so a later replay cannot move the focus again.
    if (std::exchange(wanted_.focus, false)) (void)focus();
}

// Tears down in order: stop the wait, stop forwarding moves, drop the webview, close and then drop
// the controller, and drop the environment. The host window itself is left to release.
void BrowserCore::let_runtime_go() {
    if (host_ != nullptr) KillTimer(host_, ANSWER_TIMER);
    window_->remove_move_listener(this);
    webview_.reset();
    if (controller_) controller_->Close();
    controller_.reset();
    environment_.reset();
}

// Only the first failure while starting is recorded. Failures after Ready or after a release are
// dropped.
void BrowserCore::fail(std::string reason) {
    if (phase_ != Phase::Starting) return;
    phase_ = Phase::Failed;
    failure_ = std::move(reason);
    let_runtime_go();
    // The shell looks at its browsers when it draws: one frame lets it see
    // this one failed.
    window_->request_redraw();
}

// Called from WebView2Browser's destructor. Handlers still pending keep the core object alive but
// see Released and do nothing. The user data is cleared before DestroyWindow, so a queued timer
// tick cannot reach the core.
void BrowserCore::release() {
    phase_ = Phase::Released;
    target_->callbacks = BrowserCallbacks{};
    let_runtime_go();
    if (host_ != nullptr) {
        SetWindowLongPtrW(host_, GWLP_USERDATA, 0);
        DestroyWindow(host_);
        host_ = nullptr;
    }
}

// A recorded start failure wins over release: a browser that failed and was then released still
// reports why it could not start.
Status BrowserCore::unusable() const {
    if (failure_) return make_error("the browser could not start: " + *failure_);
    return make_error("the browser was released");
}

// The host window carries the position within the main window. The controller fills the host from
// its own origin and so gets only the size. Before the controller exists, only the host moves.
Status BrowserCore::apply_bounds() {
    const RECT place = physical_place(wanted_.bounds, window_->scale_factor());
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    if (!SetWindowPos(host_, nullptr, place.left, place.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE)) {
        return make_error("SetWindowPos: " + win32::error_text(GetLastError()));
    }
    if (!controller_) return ok_status();
    return check("Bounds", controller_->put_Bounds(RECT{0, 0, width, height}));
}

Status BrowserCore::set_visible(bool visible) {
    // Unlike the other setters, it records the wish even once ready, so finish_creation's replay
    // shows the latest value.
    if (phase_ == Phase::Failed || phase_ == Phase::Released) return unusable();
    wanted_.visible = visible;
    if (phase_ == Phase::Starting) return ok_status();
    ShowWindow(host_, visible ? SW_SHOW : SW_HIDE);
    return check("IsVisible", controller_->put_IsVisible(visible ? TRUE : FALSE));
}

// Applied at once even while starting, since the host window already exists and the controller is
// resized once it is made.
Status BrowserCore::set_bounds(LogicalBounds bounds) {
    if (phase_ == Phase::Failed || phase_ == Phase::Released) return unusable();
    wanted_.bounds = bounds;
    return apply_bounds();
}

// The pattern shared by zoom, mute, memory target and focus: record the wish while starting, act
// on it when ready, and return unusable otherwise.
Status BrowserCore::set_zoom(double zoom) {
    if (phase_ == Phase::Starting) {
        wanted_.zoom = zoom;
        return ok_status();
    }
    if (phase_ != Phase::Ready) return unusable();
    return check("ZoomFactor", controller_->put_ZoomFactor(zoom));
}

Status BrowserCore::set_muted(bool muted) {
    if (phase_ == Phase::Starting) {
        wanted_.muted = muted;
        return ok_status();
    }
    if (phase_ != Phase::Ready) return unusable();
    ComRef<ICoreWebView2_8> media = webview_.query<ICoreWebView2_8>();
    // Older runtimes lack this interface; the error carries ErrorKind::Unsupported rather than the
    // plain kind.
    if (!media) return make_error(ErrorKind::Unsupported, "unsupported: this WebView2 runtime has no ICoreWebView2_8");
    return check("IsMuted", media->put_IsMuted(muted ? TRUE : FALSE));
}

Status BrowserCore::set_memory_target(MemoryTarget target) {
    if (phase_ == Phase::Starting) {
        wanted_.memory_target = target;
        return ok_status();
    }
    if (phase_ != Phase::Ready) return unusable();
    ComRef<ICoreWebView2_19> memory = webview_.query<ICoreWebView2_19>();
    if (!memory) return make_error(ErrorKind::Unsupported, "unsupported: this WebView2 runtime has no ICoreWebView2_19");
    // Low maps to the low level, and any other value maps to normal.
    return check("MemoryUsageTargetLevel",
                 memory->put_MemoryUsageTargetLevel(target == MemoryTarget::Low ? MEMORY_USAGE_TARGET_LEVEL_LOW
                                                                                : MEMORY_USAGE_TARGET_LEVEL_NORMAL));
}

Status BrowserCore::navigate(std::string_view url) {
    if (phase_ == Phase::Starting) {
        // The first navigation goes there instead.
        wanted_.start_url = win32::to_utf16(url);
        return ok_status();
    }
    if (phase_ != Phase::Ready) return unusable();
    return check("Navigate", webview_->Navigate(win32::to_utf16(url).c_str()));
}

Status BrowserCore::reload() {
    // While starting, the first navigation is still to come.
    if (phase_ == Phase::Starting) return ok_status();
    if (phase_ != Phase::Ready) return unusable();
    return check("Reload", webview_->Reload());
}

Status BrowserCore::go_back() {
    // There is no history before the first navigation. Once ready, a failed query of CanGoBack
    // does not stop the attempt, and GoBack then reports any error itself.
    if (phase_ == Phase::Starting) return make_error("no earlier page in the history");
    if (phase_ != Phase::Ready) return unusable();
    BOOL can_go_back = FALSE;
    if (SUCCEEDED(webview_->get_CanGoBack(&can_go_back)) && !can_go_back) {
        return make_error("no earlier page in the history");
    }
    return check("GoBack", webview_->GoBack());
}

Status BrowserCore::evaluate_script(std::string_view script) {
    if (phase_ == Phase::Starting) {
        // Run right after the first navigation starts, as they would have
        // been had the runtime answered at once.
        wanted_.scripts_to_run.push_back(win32::to_utf16(script));
        return ok_status();
    }
    if (phase_ != Phase::Ready) return unusable();
    // The script's result is discarded; only whether the runtime accepted the script is reported.
    auto ignore_result =
        make_callback<ICoreWebView2ExecuteScriptCompletedHandler>([](HRESULT, LPCWSTR) { return S_OK; });
    return check("ExecuteScript", webview_->ExecuteScript(win32::to_utf16(script).c_str(), ignore_result.get()));
}

Status BrowserCore::focus() {
    if (phase_ == Phase::Starting) {
        wanted_.focus = true;
        return ok_status();
    }
    if (phase_ != Phase::Ready) return unusable();
    return check("MoveFocus", controller_->MoveFocus(MOVE_FOCUS_REASON_PROGRAMMATIC));
}

Status BrowserCore::give_focus_to_parent() {
    // A focus asked for while starting would otherwise take the keyboard
    // back once the browser is made.
    wanted_.focus = false;
    // SetFocus can return null on success when nothing had the focus, so the last error is cleared
    // first to tell that case from a failure.
    SetLastError(ERROR_SUCCESS);
    if (SetFocus(window_->handle()) == nullptr && GetLastError() != ERROR_SUCCESS) {
        return make_error("SetFocus: " + win32::error_text(GetLastError()));
    }
    return ok_status();
}

// The handle the shell holds. Destroying it releases the core, which pending handlers may keep as
// an object for a while longer.
class WebView2Browser final : public Browser {
public:
    explicit WebView2Browser(std::shared_ptr<BrowserCore> core) : core_(std::move(core)) {}
    ~WebView2Browser() override { core_->release(); }
    WebView2Browser(const WebView2Browser&) = delete;
    WebView2Browser& operator=(const WebView2Browser&) = delete;

    Status set_visible(bool visible) override { return core_->set_visible(visible); }
    Status set_bounds(LogicalBounds bounds) override { return core_->set_bounds(bounds); }
    Status set_zoom(double zoom) override { return core_->set_zoom(zoom); }
    Status set_muted(bool muted) override { return core_->set_muted(muted); }
    Status set_memory_target(MemoryTarget target) override { return core_->set_memory_target(target); }
    Status navigate(std::string_view url) override { return core_->navigate(url); }
    Status reload() override { return core_->reload(); }
    Status go_back() override { return core_->go_back(); }
    Status evaluate_script(std::string_view script) override { return core_->evaluate_script(script); }
    Status focus() override { return core_->focus(); }
    Status give_focus_to_parent() override { return core_->give_focus_to_parent(); }
    std::optional<std::string> start_failure() const override { return core_->start_failure(); }

private:
    std::shared_ptr<BrowserCore> core_;
};

}  // namespace

// Loads at most once; a later call returns at once. The search covers only the application folder
// and System32, and the module stays loaded for as long as the function pointer is kept.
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
    // An empty path is refused, because the runtime's profile needs a folder.
    if (profile_dir.empty()) return make_error("no profile folder");
    return std::unique_ptr<BrowserContext>(std::make_unique<WebView2Context>(profile_dir));
}

// Accepts only a context and a window made by this backend. The browser arguments are copied
// before `setup` goes to the core, which moves the callbacks out of it.
Result<std::unique_ptr<Browser>> create_browser(Loader& loader, BrowserContext& context, Window& parent,
                                                BrowserSetup setup, CreationLimits limits) {
    auto* webview_context = dynamic_cast<WebView2Context*>(&context);
    auto* main_window = dynamic_cast<win32::Win32MainWindow*>(&parent);
    if (webview_context == nullptr || main_window == nullptr) {
        return make_error("the context or window was not created by the Windows backend");
    }
    if (Status loaded = loader.load(); !loaded) return loaded.error();
    const std::string browser_arguments = setup.additional_browser_arguments;
    auto core = std::make_shared<BrowserCore>(main_window->shared_from_this(), setup, limits);
    // From here on the browser owns the core: a failed start releases it.
    auto browser = std::make_unique<WebView2Browser>(core);
    // Only a synchronous refusal returns an error here; failures in later steps show through
    // start_failure.
    if (Status started = core->start(loader, *webview_context, browser_arguments); !started) return started.error();
    return std::unique_ptr<Browser>(std::move(browser));
}

}  // namespace brindova::platform::webview2
