// A stand-in for WebView2Loader.dll and the runtime behind it, for the
// Windows tests under Wine, where no WebView2 runtime exists. It implements
// the environment, controller, settings, web view and frame interfaces as
// the backend declares them, just far enough to drive the backend.
//
// BRINDOVA_STAND_IN_CREATION chooses how creation goes:
//   complete (or unset)  the environment and controller are made
//   refuse               CreateCoreWebView2EnvironmentWithOptions fails at once
//   fail                 the environment's answer is an error
//   silent               the request is taken and never answered
//   late:<ms>            the environment is made after <ms> milliseconds
// BRINDOVA_STAND_IN_SCRIPT_DELAY (milliseconds) delays the answer to each
// script's registration.
// BRINDOVA_STAND_IN_DIR names a folder: the stand-in appends what it is asked
// to "runtime.log" there (one UTF-8 line each) and runs the commands that the
// test appends to "commands.txt", one a line, polled every 50 ms:
//   message <slot> <source> <text>       a web message from the top document
//   permission <slot> top <uri>          the top document asks to read the clipboard
//   permission <slot> frame <uri>        the page's iframe asks the same
//   process-failed <slot> <kind> <reason>
//   download <slot> <uri>                the page starts a download
//   ctrl-key <slot> <key> [<repeats>]    the player presses Control and a digit or
//                                        capital letter (its virtual key) in the page,
//                                        holds it for <repeats> auto-repeats (none
//                                        unless given), then lets go of Control and
//                                        of the key
// <slot> is the last part of the browser's user-data folder ("slot-1").

#include <windows.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/windows/webview2_callback.h"
#include "platform/windows/webview2_com.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace brindova::stand_in {
namespace {

using namespace platform::webview2;

// Each use overrides the interface method named slot_<n> with one that only returns E_NOTIMPL.
// This fills the interface entries that this runtime does not carry out. The number must match an
// entry the interface declares, or the override does not compile.
#define STAND_IN_UNUSED(n) \
    HRESULT STDMETHODCALLTYPE slot_##n() override { return E_NOTIMPL; }

// [SECTION] text, log and the thread's task queue

std::string utf8(const std::wstring& text) {
    // An empty text returns early. Otherwise the first call only measures the UTF-8 length, and
    // the second writes into a string of exactly that length. A failed conversion measures 0 and
    // yields an empty string.
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size, nullptr,
                        nullptr);
    return result;
}

std::wstring utf16(const std::string& text) {
    // The same two-pass conversion in the other direction, from UTF-8 to UTF-16, with the same
    // early return on empty text.
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
    return result;
}

LPWSTR allocated(const std::wstring& text) {
    // The copy includes the terminator and comes from CoTaskMemAlloc, as COM expects of a string
    // returned through an out parameter, so the caller frees it with CoTaskMemFree. On allocation
    // failure null is returned, and each getter here turns that into E_OUTOFMEMORY.
    auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
    if (copy != nullptr) std::copy(text.c_str(), text.c_str() + text.size() + 1, copy);
    return copy;
}

std::wstring environment_text(const wchar_t* name) {
    wchar_t buffer[1024];
    // GetEnvironmentVariableW returns 0 when the variable is unset or empty, and the needed size
    // when the value does not fit. Both read as empty, so a value of 1024 characters or more
    // counts as unset.
    const DWORD length = GetEnvironmentVariableW(name, buffer, 1024);
    if (length == 0 || length >= 1024) return {};
    return std::wstring(buffer, length);
}

// Read again on every call, not cached, so logging and command reading follow the current
// environment.
std::wstring control_folder() { return environment_text(L"BRINDOVA_STAND_IN_DIR"); }

void log_line(const std::string& line) {
    // Logging is off when no control folder is named.
    const std::wstring folder = control_folder();
    if (folder.empty()) return;
    // Opened in append and binary mode for each line and closed when out leaves scope. Each line
    // is therefore complete in the file before the next step, and its newline stays a single byte.
    std::ofstream out(std::filesystem::path(folder) / "runtime.log", std::ios::binary | std::ios::app);
    out << line << '\n';
}

// Declared ahead because Tasks keeps a list of web views, and Web is defined later.
class Web;

// Work the runtime does later, on the thread that asked, as a real runtime
// answers through the thread's messages.
class Tasks {
public:
    // One queue for the whole process, made on first use.
    static Tasks& instance() {
        static Tasks tasks;
        return tasks;
    }

    // Immediate tasks go to the queue, with one WM_APP posted per task. The first message may
    // drain several, leaving later ones to find the queue empty. A delayed task gets its own timer
    // id, counting up from 100 so it never equals the command timer's id of 1.
    void post(std::function<void()> task, UINT delay_ms = 0) {
        if (window_ == nullptr) start();
        if (delay_ms == 0) {
            queue_.push_back(std::move(task));
            PostMessageW(window_, WM_APP, 0, 0);
            return;
        }
        const UINT_PTR id = next_timer_++;
        delayed_.push_back({id, std::move(task)});
        SetTimer(window_, id, delay_ms, nullptr);
    }

    // Every live web view, added by its constructor and removed by its destructor; find_web
    // searches it in order of creation.
    std::vector<Web*> webs;

private:
    static constexpr UINT_PTR COMMAND_TIMER = 1;

    // A message-only window on the thread that posted first. Its tasks and the command polling run
    // only while that thread dispatches messages. The 50 ms command timer starts here, so commands
    // are read only once some task has been posted.
    void start() {
        WNDCLASSEXW window_class{};
        window_class.cbSize = sizeof window_class;
        window_class.lpfnWndProc = procedure;
        window_class.hInstance = GetModuleHandleW(nullptr);
        window_class.lpszClassName = L"BrindovaStandInRuntime";
        RegisterClassExW(&window_class);
        window_ = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  window_class.hInstance, nullptr);
        SetTimer(window_, COMMAND_TIMER, 50, nullptr);
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
        Tasks& tasks = instance();
        // Runs until the queue is empty, including tasks that running tasks post.
        if (message == WM_APP) {
            while (!tasks.queue_.empty()) {
                auto task = std::move(tasks.queue_.front());
                tasks.queue_.pop_front();
                task();
            }
            return 0;
        }
        // The command timer keeps repeating; every other timer is single-shot.
        if (message == WM_TIMER && wparam == COMMAND_TIMER) {
            tasks.read_commands();
            return 0;
        }
        if (message == WM_TIMER) {
            // A delayed task's timer is killed at its first tick, so each task runs once. The
            // entry is erased before its task runs, because the task may post another delayed task
            // and move the vector's contents. The loop stops right after.
            KillTimer(window, wparam);
            for (auto it = tasks.delayed_.begin(); it != tasks.delayed_.end(); ++it) {
                if (it->first != wparam) continue;
                auto task = std::move(it->second);
                tasks.delayed_.erase(it);
                task();
                break;
            }
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }

    void read_commands();
    void run_command(const std::string& line);

    // Null until the first post creates the window.
    HWND window_ = nullptr;
    std::deque<std::function<void()>> queue_;
    std::vector<std::pair<UINT_PTR, std::function<void()>>> delayed_;
    // Ids from 100 on belong to delayed tasks; 1 is the command timer.
    UINT_PTR next_timer_ = 100;
    // Byte offset in commands.txt up to which lines have already been run.
    std::size_t commands_read_ = 0;
};

// [SECTION] COM objects

// Reference counting and QueryInterface over the interfaces an object
// answers for (`Interface` and its bases, named by their identifiers).
template <class Interface>
class Object : public Interface {
public:
    // Answers IUnknown, or any identifier that answers accepts, with the same object cast to
    // Interface, adding a reference for the caller. Any other identifier clears the out pointer
    // and fails.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID requested, void** object) override {
        if (object == nullptr) return E_POINTER;
        if (IsEqualIID(requested, IID_IUnknown) || answers(requested)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The count is read before the object may delete itself, so no member is touched after the
    // delete.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }
    virtual ~Object() = default;

protected:
    // Overridden by each object that answers for more than IUnknown.
    virtual bool answers(REFIID) const { return false; }

private:
    // A new object starts owned once by its creator; adopt takes over that reference without
    // adding one.
    ULONG references_ = 1;
};

template <class T>
ComRef<T> adopt(T* object) {
    // Takes over the reference the object already holds, without AddRef, so adopt(new X) leaves a
    // count of 1 owned by the returned reference.
    ComRef<T> ref;
    *ref.put() = object;
    return ref;
}

class NavigationStartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
public:
    explicit NavigationStartingArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = allocated(uri_)) ? S_OK : E_OUTOFMEMORY; }
    STAND_IN_UNUSED(4) STAND_IN_UNUSED(5) STAND_IN_UNUSED(6) STAND_IN_UNUSED(7)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
        cancelled = cancel != FALSE;
        return S_OK;
    }
    bool cancelled = false;

private:
    std::wstring uri_;
};

// These carry no data; handlers receive them only as the event's argument.
class ContentLoadingArgs final : public Object<ICoreWebView2ContentLoadingEventArgs> {};
class NavigationCompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
public:
    // Carries the source and text given by the message command.
    MessageArgs(std::wstring source, std::wstring text) : source_(std::move(source)), text_(std::move(text)) {}
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
        return (*source = allocated(source_)) ? S_OK : E_OUTOFMEMORY;
    }
    STAND_IN_UNUSED(4)
    HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
        return (*text = allocated(text_)) ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::wstring source_;
    std::wstring text_;
};

class PermissionArgs final : public Object<ICoreWebView2PermissionRequestedEventArgs2> {
public:
    explicit PermissionArgs(std::wstring uri) : uri_(std::move(uri)) {}
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = allocated(uri_)) ? S_OK : E_OUTOFMEMORY; }
    // Every request is for reading the clipboard, the only kind the commands raise.
    HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) override {
        *kind = PERMISSION_KIND_CLIPBOARD_READ;
        return S_OK;
    }
    STAND_IN_UNUSED(5) STAND_IN_UNUSED(6)
    HRESULT STDMETHODCALLTYPE put_State(PermissionState value) override {
        // State and handled are only recorded. request_clipboard reads them to decide whether the
        // web view's handlers run and to write the log line.
        state = value;
        return S_OK;
    }
    STAND_IN_UNUSED(8) STAND_IN_UNUSED(9)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    PermissionState state = PERMISSION_STATE_DEFAULT;
    bool handled = false;

protected:
    // The second version's identifier is accepted, so a caller can reach put_Handled through
    // QueryInterface.
    bool answers(REFIID id) const override { return IsEqualIID(id, ICoreWebView2PermissionRequestedEventArgs2::iid); }

private:
    std::wstring uri_;
};

class ProcessFailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs2> {
public:
    // Kind and reason are numbers from the command, cast to their enumerations as given.
    ProcessFailedArgs(int kind, int reason) : kind_(kind), reason_(reason) {}
    HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) override {
        *kind = static_cast<ProcessFailedKind>(kind_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Reason(ProcessFailedReason* reason) override {
        *reason = static_cast<ProcessFailedReason>(reason_);
        return S_OK;
    }
    STAND_IN_UNUSED(5) STAND_IN_UNUSED(6) STAND_IN_UNUSED(7)

protected:
    bool answers(REFIID id) const override { return IsEqualIID(id, ICoreWebView2ProcessFailedEventArgs2::iid); }

private:
    int kind_;
    int reason_;
};

class DownloadOperation final : public Object<ICoreWebView2DownloadOperation> {
public:
    explicit DownloadOperation(std::wstring uri) : uri_(std::move(uri)) {}
    STAND_IN_UNUSED(3) STAND_IN_UNUSED(4) STAND_IN_UNUSED(5) STAND_IN_UNUSED(6) STAND_IN_UNUSED(7)
    STAND_IN_UNUSED(8)
    HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return (*uri = allocated(uri_)) ? S_OK : E_OUTOFMEMORY; }

private:
    std::wstring uri_;
};

class DownloadStartingArgs final : public Object<ICoreWebView2DownloadStartingEventArgs> {
public:
    // Owns its operation from construction; the operation holds the download address.
    explicit DownloadStartingArgs(std::wstring uri) : operation_(adopt(new DownloadOperation(std::move(uri)))) {}
    HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) override {
        // The caller of a COM getter receives a reference of its own, so one is added before
        // handing out the stored pointer.
        operation_->AddRef();
        *operation = operation_.get();
        return S_OK;
    }
    STAND_IN_UNUSED(4)
    HRESULT STDMETHODCALLTYPE put_Cancel(BOOL value) override {
        // Cancel and handled are only recorded, for start_download's log line.
        cancelled = value != FALSE;
        return S_OK;
    }
    STAND_IN_UNUSED(6) STAND_IN_UNUSED(7) STAND_IN_UNUSED(8)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        handled = value != FALSE;
        return S_OK;
    }
    bool cancelled = false;
    bool handled = false;

private:
    ComRef<DownloadOperation> operation_;
};

class AcceleratorKeyArgs final : public Object<ICoreWebView2AcceleratorKeyPressedEventArgs> {
public:
    // Holds one key event: its kind, its virtual key and the lParam built by key_lparam.
    AcceleratorKeyArgs(KeyEventKind kind, UINT virtual_key, INT lparam)
        : kind_(kind), virtual_key_(virtual_key), lparam_(lparam) {}
    HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* kind) override {
        *kind = kind_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
        *key = virtual_key_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) override {
        *lparam = lparam_;
        return S_OK;
    }
    STAND_IN_UNUSED(6) STAND_IN_UNUSED(7)
    HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
        // Recorded so press_ctrl_key can log whether the key was handled or passed.
        handled = value != FALSE;
        return S_OK;
    }
    bool handled = false;

private:
    KeyEventKind kind_;
    UINT virtual_key_;
    INT lparam_;
};

// A key message's lParam as Windows builds it: a repeat count of one, the
// scan code, bit 30 set when the key was already down (an auto-repeat or a
// release) and bit 31 set on a release.
INT key_lparam(UINT virtual_key, bool was_down, bool released) {
    // Only the low byte of the scan code is kept, placed at bits 16 to 23. Worked: for a scan code
    // of 0x22, a first press gives 0x00220001. An auto-repeat adds bit 30 for 0x40220001, and a
    // release adds bits 30 and 31 for 0xC0220001, which is negative as an INT.
    const UINT scan_code = MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC) & 0xFF;
    UINT lparam = 1 | (scan_code << 16);
    if (was_down) lparam |= 1U << 30;
    if (released) lparam |= 1U << 31;
    return static_cast<INT>(lparam);
}

class Frame final : public Object<ICoreWebView2Frame3> {
public:
    STAND_IN_UNUSED(3) STAND_IN_UNUSED(4) STAND_IN_UNUSED(5) STAND_IN_UNUSED(6) STAND_IN_UNUSED(7)
    STAND_IN_UNUSED(8) STAND_IN_UNUSED(9) STAND_IN_UNUSED(10) STAND_IN_UNUSED(11) STAND_IN_UNUSED(12)
    STAND_IN_UNUSED(13) STAND_IN_UNUSED(14) STAND_IN_UNUSED(15) STAND_IN_UNUSED(16) STAND_IN_UNUSED(17)
    STAND_IN_UNUSED(18) STAND_IN_UNUSED(19) STAND_IN_UNUSED(20) STAND_IN_UNUSED(21) STAND_IN_UNUSED(22)
    STAND_IN_UNUSED(23)
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* handler,
                                                      EventToken* token) override {
        // Only permission handlers are kept; the token is the handler's 1-based position in the
        // list.
        permission_handlers.push_back(ComRef<ICoreWebView2FramePermissionRequestedEventHandler>::share(handler));
        token->value = static_cast<std::int64_t>(permission_handlers.size());
        return S_OK;
    }
    std::vector<ComRef<ICoreWebView2FramePermissionRequestedEventHandler>> permission_handlers;

protected:
    // A QueryInterface for ICoreWebView2Frame3 returns this same object.
    bool answers(REFIID id) const override { return IsEqualIID(id, ICoreWebView2Frame3::iid); }
};

class FrameCreatedArgs final : public Object<ICoreWebView2FrameCreatedEventArgs> {
public:
    // Does not own the frame; run_navigation holds it in frame_ while the handlers run.
    explicit FrameCreatedArgs(Frame* frame) : frame_(frame) {}
    HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) override {
        // The caller gets a reference of its own.
        frame_->AddRef();
        *frame = frame_;
        return S_OK;
    }

private:
    Frame* frame_;
};

// Every setting is accepted with S_OK and then forgotten. get_Settings makes a new one per call
// and gives its single reference to the caller.
class Settings final : public Object<ICoreWebView2Settings6> {
public:
    STAND_IN_UNUSED(3) STAND_IN_UNUSED(5) STAND_IN_UNUSED(7) STAND_IN_UNUSED(8) STAND_IN_UNUSED(9)
    STAND_IN_UNUSED(11) STAND_IN_UNUSED(13) STAND_IN_UNUSED(15) STAND_IN_UNUSED(16) STAND_IN_UNUSED(17)
    STAND_IN_UNUSED(19) STAND_IN_UNUSED(20) STAND_IN_UNUSED(21) STAND_IN_UNUSED(22) STAND_IN_UNUSED(23)
    STAND_IN_UNUSED(24) STAND_IN_UNUSED(25) STAND_IN_UNUSED(26) STAND_IN_UNUSED(27) STAND_IN_UNUSED(29)
    STAND_IN_UNUSED(31)
    HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL) override { return S_OK; }

protected:
    // Versions 4 to 6 of the settings interface answer with this same object.
    bool answers(REFIID id) const override {
        return IsEqualIID(id, ICoreWebView2Settings4::iid) || IsEqualIID(id, ICoreWebView2Settings5::iid) ||
               IsEqualIID(id, ICoreWebView2Settings6::iid);
    }
};

template <class Handler>
using Handlers = std::vector<ComRef<Handler>>;

template <class Handler>
HRESULT keep(Handlers<Handler>& list, Handler* handler, EventToken* token) {
    // Keeps a reference to the handler and returns its 1-based position as the token. Handlers are
    // never removed, so positions stay distinct.
    list.push_back(ComRef<Handler>::share(handler));
    token->value = static_cast<std::int64_t>(list.size());
    return S_OK;
}

// [SECTION] the web view

class Web final : public Object<ICoreWebView2_19> {
public:
    // Registers itself in Tasks::webs on creation and leaves it in its destructor, so find_web
    // only sees live web views.
    explicit Web(std::string slot) : slot_(std::move(slot)) { Tasks::instance().webs.push_back(this); }
    ~Web() override { std::erase(Tasks::instance().webs, this); }

    const std::string& slot() const { return slot_; }
    // Set by Controller::Close; navigations already queued then raise no events.
    void closed() { closed_ = true; }

    HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
        *settings = new Settings();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
        // about:blank until a navigation that no handler cancels sets it.
        return (*uri = allocated(source_)) ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
        // Logged at once; the navigation's events come later through the task queue.
        log_line("navigate " + slot_ + " " + utf8(uri));
        navigate_later(uri);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                     EventToken* token) override {
        return keep(starting_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                 EventToken* token) override {
        return keep(loading_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                      EventToken* token) override {
        return keep(completed_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                      EventToken* token) override {
        return keep(permission_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                EventToken* token) override {
        return keep(process_failed_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
        // The registration is answered later through the task queue, with S_OK and the identifier
        // 1. The answer waits for the delay named by BRINDOVA_STAND_IN_SCRIPT_DELAY, read on every
        // call, or comes immediately when that is unset.
        log_line("script-added " + slot_);
        auto kept = ComRef<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
        const std::string delay = utf8(environment_text(L"BRINDOVA_STAND_IN_SCRIPT_DELAY"));
        // The shared_ptr copies cheaply into the task and keeps the handler referenced until the
        // answer is given.
        Tasks::instance().post([kept = std::make_shared<decltype(kept)>(std::move(kept))] {
            (*kept)->Invoke(S_OK, L"1");
        }, delay.empty() ? 0 : static_cast<UINT>(std::stoul(delay)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script, ICoreWebView2ExecuteScriptCompletedHandler*) override {
        // Only the first 40 characters of the script are logged, and the completion handler is
        // never called.
        log_line("execute " + slot_ + " " + utf8(std::wstring(script).substr(0, 40)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reload() override {
        log_line("reload " + slot_);
        // A reload replays a navigation to the current source, which is about:blank if nothing has
        // loaded.
        navigate_later(source_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                     EventToken* token) override {
        return keep(messages_, handler, token);
    }
    // There is never a history to go back through.
    HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can) override {
        *can = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GoBack() override { return E_FAIL; }
    HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                     EventToken* token) override {
        // The handler is not kept, so no new-window event is ever raised.
        token->value = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler,
                                               EventToken* token) override {
        return keep(frame_created_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                   EventToken* token) override {
        return keep(downloads_, handler, token);
    }
    HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL muted) override {
        log_line("muted " + slot_ + (muted ? " yes" : " no"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(MemoryUsageTargetLevel level) override {
        // Any level other than low is logged as normal.
        log_line("memory " + slot_ + (level == MEMORY_USAGE_TARGET_LEVEL_LOW ? " low" : " normal"));
        return S_OK;
    }

    STAND_IN_UNUSED(6) STAND_IN_UNUSED(8) STAND_IN_UNUSED(10) STAND_IN_UNUSED(11) STAND_IN_UNUSED(12)
    STAND_IN_UNUSED(13) STAND_IN_UNUSED(14) STAND_IN_UNUSED(16) STAND_IN_UNUSED(17) STAND_IN_UNUSED(18)
    STAND_IN_UNUSED(19) STAND_IN_UNUSED(20) STAND_IN_UNUSED(21) STAND_IN_UNUSED(22) STAND_IN_UNUSED(24)
    STAND_IN_UNUSED(26) STAND_IN_UNUSED(28) STAND_IN_UNUSED(30) STAND_IN_UNUSED(32) STAND_IN_UNUSED(33)
    STAND_IN_UNUSED(35) STAND_IN_UNUSED(36) STAND_IN_UNUSED(37) STAND_IN_UNUSED(39) STAND_IN_UNUSED(41)
    STAND_IN_UNUSED(42) STAND_IN_UNUSED(43) STAND_IN_UNUSED(45) STAND_IN_UNUSED(46) STAND_IN_UNUSED(47)
    STAND_IN_UNUSED(48) STAND_IN_UNUSED(49) STAND_IN_UNUSED(50) STAND_IN_UNUSED(51) STAND_IN_UNUSED(52)
    STAND_IN_UNUSED(53) STAND_IN_UNUSED(54) STAND_IN_UNUSED(55) STAND_IN_UNUSED(56) STAND_IN_UNUSED(57)
    STAND_IN_UNUSED(58) STAND_IN_UNUSED(59) STAND_IN_UNUSED(60) STAND_IN_UNUSED(61) STAND_IN_UNUSED(62)
    STAND_IN_UNUSED(63) STAND_IN_UNUSED(64) STAND_IN_UNUSED(65) STAND_IN_UNUSED(66) STAND_IN_UNUSED(67)
    STAND_IN_UNUSED(68) STAND_IN_UNUSED(69) STAND_IN_UNUSED(70) STAND_IN_UNUSED(71) STAND_IN_UNUSED(72)
    STAND_IN_UNUSED(74) STAND_IN_UNUSED(76) STAND_IN_UNUSED(77) STAND_IN_UNUSED(78)
    STAND_IN_UNUSED(79) STAND_IN_UNUSED(80) STAND_IN_UNUSED(81) STAND_IN_UNUSED(82) STAND_IN_UNUSED(83)
    STAND_IN_UNUSED(85) STAND_IN_UNUSED(86) STAND_IN_UNUSED(87) STAND_IN_UNUSED(88) STAND_IN_UNUSED(89)
    STAND_IN_UNUSED(90) STAND_IN_UNUSED(91) STAND_IN_UNUSED(92) STAND_IN_UNUSED(93) STAND_IN_UNUSED(94)
    STAND_IN_UNUSED(95) STAND_IN_UNUSED(96) STAND_IN_UNUSED(97) STAND_IN_UNUSED(98) STAND_IN_UNUSED(99)
    STAND_IN_UNUSED(100) STAND_IN_UNUSED(101) STAND_IN_UNUSED(102) STAND_IN_UNUSED(103) STAND_IN_UNUSED(104)
    STAND_IN_UNUSED(105) STAND_IN_UNUSED(106) STAND_IN_UNUSED(107) STAND_IN_UNUSED(108) STAND_IN_UNUSED(109)
    STAND_IN_UNUSED(110) STAND_IN_UNUSED(111) STAND_IN_UNUSED(112) STAND_IN_UNUSED(113) STAND_IN_UNUSED(114)
    STAND_IN_UNUSED(115) STAND_IN_UNUSED(116) STAND_IN_UNUSED(117) STAND_IN_UNUSED(118) STAND_IN_UNUSED(119)

    void send_message(const std::wstring& source, const std::wstring& text) {
        // Each handler gets the web view as sender and the same arguments object.
        auto args = adopt(new MessageArgs(source, text));
        for (auto& handler : copy(messages_)) handler->Invoke(this, args.get());
    }

    // The clipboard request of the top document or of the page's iframe:
    // the frame's own handlers first, then the web view's unless one of
    // them marked it handled, as the runtime does.
    void request_clipboard(bool from_frame, const std::wstring& uri) {
        auto args = adopt(new PermissionArgs(uri));
        if (from_frame) {
            if (!frame_) {
                // A frame exists only after a navigation has reached its frame step; before that,
                // the request is only logged.
                log_line("permission " + slot_ + " frame: no frame");
                return;
            }
            for (auto& handler : copy(frame_->permission_handlers)) handler->Invoke(frame_.get(), args.get());
        }
        if (!args->handled) {
            for (auto& handler : copy(permission_)) handler->Invoke(this, args.get());
        }
        // Maps the state 0, 1 or 2 to its name; any other value logs a question mark.
        static const char* const STATES[] = {"default", "allow", "deny"};
        const int state = static_cast<int>(args->state);
        log_line("permission " + slot_ + (from_frame ? " frame " : " top ") + utf8(uri) + " " +
                 (state >= 0 && state <= 2 ? STATES[state] : "?"));
    }

    // Without a handler that cancels it, the runtime would save it to the
    // user's download folder.
    void start_download(const std::wstring& uri) {
        auto args = adopt(new DownloadStartingArgs(uri));
        // Logged after every handler has run: cancelled or saved, then handled or shown.
        for (auto& handler : copy(downloads_)) handler->Invoke(this, args.get());
        log_line("download " + slot_ + " " + utf8(uri) + (args->cancelled ? " cancelled" : " saved") +
                 (args->handled ? " handled" : " shown"));
    }

    // The controller's handlers see the press and its auto-repeats with
    // Control held, as for a real key, and its release after Control was let
    // go.
    void press_ctrl_key(UINT virtual_key, int repeats) {
        BYTE saved[256];
        BYTE held[256];
        // The thread's keyboard state is saved, then Control and left Control are marked down.
        // Handlers that check the key state therefore see Control held during the presses.
        GetKeyboardState(saved);
        std::copy(saved, saved + 256, held);
        held[VK_CONTROL] = held[VK_LCONTROL] = 0x80;
        SetKeyboardState(held);
        // Digits and capital letters share their virtual key codes with their ASCII characters, so
        // the key is logged as that character.
        const std::string key(1, static_cast<char>(virtual_key));
        // Sends repeats plus one presses: the first with the was-down bit clear, the rest as
        // auto-repeats. Worked: repeats 2 logs ctrl-key, key-repeat, key-repeat, then key-up.
        for (int press_number = 0; press_number <= repeats; ++press_number) {
            const bool repeat = press_number > 0;
            auto press = adopt(new AcceleratorKeyArgs(KEY_EVENT_KIND_KEY_DOWN, virtual_key,
                                                      key_lparam(virtual_key, repeat, false)));
            // The sender is null; handlers get only the arguments.
            for (auto& handler : copy(accelerator_keys)) handler->Invoke(nullptr, press.get());
            log_line((repeat ? "key-repeat " : "ctrl-key ") + slot_ + " " + key +
                     (press->handled ? " handled" : " passed"));
        }
        // Control is let go before the release is sent, so handlers see the key come up without
        // Control.
        SetKeyboardState(saved);
        auto release = adopt(new AcceleratorKeyArgs(KEY_EVENT_KIND_KEY_UP, virtual_key,
                                                    key_lparam(virtual_key, true, true)));
        for (auto& handler : copy(accelerator_keys)) handler->Invoke(nullptr, release.get());
        log_line("key-up " + slot_ + " " + key + (release->handled ? " handled" : " passed"));
    }

    // Kept here for the commands, which find a browser by its web view.
    Handlers<ICoreWebView2AcceleratorKeyPressedEventHandler> accelerator_keys;

    // Each process-failed handler gets the kind and reason exactly as the command gave them.
    void fail_process(int kind, int reason) {
        auto args = adopt(new ProcessFailedArgs(kind, reason));
        for (auto& handler : copy(process_failed_)) handler->Invoke(this, args.get());
    }

protected:
    // Versions 4, 8 and 19 answer QueryInterface with this same object.
    bool answers(REFIID id) const override {
        return IsEqualIID(id, ICoreWebView2_4::iid) || IsEqualIID(id, ICoreWebView2_8::iid) ||
               IsEqualIID(id, ICoreWebView2_19::iid);
    }

private:
    // Handlers may add or remove handlers while they run.
    template <class Handler>
    static std::vector<Handler*> copy(const Handlers<Handler>& list) {
        // Takes raw pointers before any handler runs, so a handler added during the event is not
        // called for it. The pointers stay valid because the lists never drop a reference while
        // the web view lives.
        std::vector<Handler*> result;
        for (const auto& handler : list) result.push_back(handler.get());
        return result;
    }

    // A navigation as the runtime reports it: starting, content loading
    // (the document committed), then completed; the page has one iframe.
    void navigate_later(std::wstring uri) {
        // The extra reference keeps the web view alive until the queued task runs, whoever else
        // lets go of it. The task releases it after checking closed_.
        AddRef();
        Tasks::instance().post([this, uri = std::move(uri)] {
            if (!closed_) run_navigation(uri);
            Release();
        });
    }

    void run_navigation(const std::wstring& uri) {
        // A cancelled navigation ends here. The source, the frame and the later events stay as
        // they were, and nothing is logged.
        auto starting = adopt(new NavigationStartingArgs(uri));
        for (auto* handler : copy(starting_)) handler->Invoke(this, starting.get());
        if (starting->cancelled) return;
        // The source changes only once no handler has cancelled.
        source_ = uri;
        auto loading = adopt(new ContentLoadingArgs());
        for (auto* handler : copy(loading_)) handler->Invoke(this, loading.get());
        // Each navigation makes a new frame, replacing the one kept from the last navigation.
        frame_ = adopt(new Frame());
        auto created = adopt(new FrameCreatedArgs(frame_.get()));
        for (auto* handler : copy(frame_created_)) handler->Invoke(this, created.get());
        auto completed = adopt(new NavigationCompletedArgs());
        for (auto* handler : copy(completed_)) handler->Invoke(this, completed.get());
        log_line("loaded " + slot_ + " " + utf8(uri));
    }

    std::string slot_;
    bool closed_ = false;
    // The page shown before any navigation.
    std::wstring source_ = L"about:blank";
    // The frame of the last navigation, used for clipboard requests from the iframe.
    ComRef<Frame> frame_;
    Handlers<ICoreWebView2NavigationStartingEventHandler> starting_;
    Handlers<ICoreWebView2ContentLoadingEventHandler> loading_;
    Handlers<ICoreWebView2NavigationCompletedEventHandler> completed_;
    Handlers<ICoreWebView2PermissionRequestedEventHandler> permission_;
    Handlers<ICoreWebView2ProcessFailedEventHandler> process_failed_;
    Handlers<ICoreWebView2WebMessageReceivedEventHandler> messages_;
    Handlers<ICoreWebView2FrameCreatedEventHandler> frame_created_;
    Handlers<ICoreWebView2DownloadStartingEventHandler> downloads_;
};

class Controller final : public Object<ICoreWebView2Controller2> {
public:
    // slot_ is declared before web_, so it is initialized first and copies slot before the web
    // view's initializer moves it.
    explicit Controller(std::string slot) : slot_(slot), web_(adopt(new Web(std::move(slot)))) {}

    HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
        log_line("visible " + slot_ + (visible ? " yes" : " no"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) override {
        log_line("zoom " + slot_ + " " + std::to_string(zoom));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason) override {
        log_line("focus " + slot_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Close() override {
        // Logs and marks the web view closed; the controller keeps its reference to it.
        log_line("close " + slot_);
        web_->closed();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
        // Every call gives the caller its own reference to the same web view.
        web_->AddRef();
        *webview = web_.get();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                                                        EventToken* token) override {
        // Stored on the web view, where commands can reach them through find_web.
        return keep(web_->accelerator_keys, handler, token);
    }
    STAND_IN_UNUSED(3) STAND_IN_UNUSED(5) STAND_IN_UNUSED(7) STAND_IN_UNUSED(9) STAND_IN_UNUSED(10)
    STAND_IN_UNUSED(11) STAND_IN_UNUSED(13) STAND_IN_UNUSED(14) STAND_IN_UNUSED(15) STAND_IN_UNUSED(16)
    STAND_IN_UNUSED(17) STAND_IN_UNUSED(18) STAND_IN_UNUSED(20) STAND_IN_UNUSED(21)
    STAND_IN_UNUSED(22) STAND_IN_UNUSED(26)

protected:
    bool answers(REFIID id) const override { return IsEqualIID(id, ICoreWebView2Controller2::iid); }

private:
    std::string slot_;
    ComRef<Web> web_;
};

class Environment final : public Object<ICoreWebView2Environment> {
public:
    // One per creation call, named for the slot taken from the user-data folder.
    explicit Environment(std::string slot) : slot_(std::move(slot)) {}

    HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
        // The window handle is ignored. The answer comes later through the task queue, and the
        // controller and its web view are made only when it runs.
        log_line("controller " + slot_);
        auto kept = std::make_shared<ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>>(
            ComRef<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler));
        Tasks::instance().post([kept, slot = slot_] {
            auto controller = adopt(new Controller(slot));
            (*kept)->Invoke(S_OK, controller.get());
        });
        return S_OK;
    }

private:
    std::string slot_;
};

// [SECTION] commands from the test

std::vector<std::string> words(const std::string& line, std::size_t count) {
    std::vector<std::string> result;
    std::istringstream in(line);
    std::string word;
    while (result.size() + 1 < count && in >> word) result.push_back(word);
    std::string rest;
    std::getline(in >> std::ws, rest);
    result.push_back(rest);
    return result;
}

Web* find_web(const std::string& slot) {
    // Returns the earliest-made live web view with this slot name, or null.
    for (Web* web : Tasks::instance().webs) {
        if (web->slot() == slot) return web;
    }
    return nullptr;
}

void Tasks::read_commands() {
    const std::wstring folder = control_folder();
    if (folder.empty()) return;
    // No control folder or no commands file means no commands. Otherwise the whole file is read
    // again on every poll.
    std::ifstream in(std::filesystem::path(folder) / "commands.txt", std::ios::binary);
    if (!in) return;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only whole lines: the test may be halfway through writing one.
    while (true) {
        // Lines before commands_read_ have already been run, and a line still lacking its newline
        // is left for a later poll.
        const std::size_t end = text.find('\n', commands_read_);
        if (end == std::string::npos) break;
        std::string line = text.substr(commands_read_, end - commands_read_);
        commands_read_ = end + 1;
        // A carriage return from a CRLF line end is dropped, and empty lines are skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) run_command(line);
    }
}

void Tasks::run_command(const std::string& line) {
    // Split into command, slot, third word and rest. A line whose slot names no live web view is
    // logged as having no browser, even if its command is unknown.
    const std::vector<std::string> parts = words(line, 4);
    Web* web = parts.size() > 1 ? find_web(parts[1]) : nullptr;
    if (web == nullptr) {
        log_line("no browser for: " + line);
        return;
    }
    if (parts[0] == "message" && parts.size() == 4) {
        // Splits the third word and the rest again into source and text, so the text may contain
        // spaces.
        const std::vector<std::string> message = words(parts[2] + " " + parts[3], 2);
        web->send_message(utf16(message[0]), utf16(message[1]));
    } else if (parts[0] == "permission" && parts.size() == 4) {
        // Any word other than frame is taken as the top document.
        web->request_clipboard(parts[2] == "frame", utf16(parts[3]));
    } else if (parts[0] == "download" && parts.size() == 4 && parts[3].empty()) {
        web->start_download(utf16(parts[2]));
    } else if (parts[0] == "ctrl-key" && parts.size() >= 3 && parts[2].size() == 1) {
        // The key must be one character; a missing count means no repeats.
        const int repeats = parts.size() == 4 && !parts[3].empty() ? std::stoi(parts[3]) : 0;
        web->press_ctrl_key(static_cast<UINT>(static_cast<unsigned char>(parts[2][0])), repeats);
    } else if (parts[0] == "process-failed" && parts.size() == 4) {
        log_line("process-failed " + web->slot() + " " + parts[2] + " " + parts[3]);
        // Kind and reason are parsed as integers and passed on unchanged.
        web->fail_process(std::stoi(parts[2]), std::stoi(parts[3]));
    } else {
        log_line("unknown command: " + line);
    }
}

std::string slot_name(PCWSTR user_data_folder) {
    // A null folder gives an empty name.
    std::wstring folder = user_data_folder != nullptr ? user_data_folder : L"";
    while (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    const std::size_t separator = folder.find_last_of(L"\\/");
    return utf8(separator == std::wstring::npos ? folder : folder.substr(separator + 1));
}

}  // namespace
}  // namespace brindova::stand_in

#pragma GCC diagnostic pop

extern "C" __declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, brindova::platform::webview2::ICoreWebView2EnvironmentOptions*,
    brindova::platform::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    using namespace brindova::stand_in;
    using brindova::platform::webview2::ComRef;
    using Handler = brindova::platform::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
    // A null handler is refused before anything is logged.
    if (handler == nullptr) return E_POINTER;
    const std::string slot = slot_name(user_data_folder);
    // Read on every call; an empty or unset value means complete.
    const std::string mode = utf8(environment_text(L"BRINDOVA_STAND_IN_CREATION"));
    log_line("environment " + slot + " " + (mode.empty() ? "complete" : mode));
    // Refused at once, and the handler is never called.
    if (mode == "refuse") return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    auto kept = std::make_shared<ComRef<Handler>>(ComRef<Handler>::share(handler));
    // In silent mode, a heap copy of the shared pointer that is never deleted keeps the handler
    // referenced for good, and the handler is never invoked.
    if (mode == "silent") {
        // Taken and never answered, as by a runtime that is being updated.
        new std::shared_ptr<ComRef<Handler>>(kept);
        return S_OK;
    }
    if (mode == "fail") {
        // The failure still arrives asynchronously. The call returns S_OK, and the handler later
        // gets an access-denied error and no environment.
        Tasks::instance().post([kept] { (*kept)->Invoke(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED), nullptr); });
        return S_OK;
    }
    UINT delay = 0;
    // late:<ms> delays the answer by the number after the prefix; worked: late:250 gives 250 ms.
    // Any other mode answers at once, as complete does.
    if (mode.rfind("late:", 0) == 0) delay = static_cast<UINT>(std::stoul(mode.substr(5)));
    Tasks::instance().post(
        [kept, slot] {
            // The environment is made only when the answer runs, and it is logged as the answer
            // just before the handler is invoked.
            auto environment = adopt(new Environment(slot));
            log_line("answer " + slot);
            (*kept)->Invoke(S_OK, environment.get());
        },
        delay);
    return S_OK;
}
