/*
 * Declares just enough of WebView2's COM interfaces for the backend to call into the runtime and
 * to implement the handlers the runtime calls back. Each struct derives singly from IUnknown or
 * from its previous version, so its pure virtual functions follow the base's in declaration order,
 * and a method's position in the struct is its vtable index; one slot too many or too few moves
 * every later call onto a different runtime function. Runtime objects come in as base interfaces,
 * and the numbered versions (Args2, Frame3, Controller2, Settings4 to 6, ICoreWebView2_4, _8 and
 * _19) are reached through ComRef::query with their iid, which yields an empty reference on a
 * runtime that lacks them. Handler interfaces with a single Invoke are built by make_callback,
 * which takes its parameter list from the Invoke declared here and whose ComObject answers
 * QueryInterface only for IID_IUnknown and that interface's iid.
 */
#pragma once

// The parts of WebView2's COM interfaces that this backend uses, declared
// from the public WebView2 reference. A vtable must match the real interface
// slot for slot, so every method before the last one used is declared; those
// the backend never calls are placeholders named by their absolute vtable
// slot (IUnknown takes slots 0 to 2), which keeps the count checkable.

#include <windows.h>
#include <objbase.h>
#include <unknwn.h>

#include <cstdint>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// Declares one pure virtual method that occupies a single vtable entry; its empty parameter list
// does not change the layout, since every entry is one function pointer wide. A slot_n method must
// never be called, because the runtime function at that slot takes other arguments. The name
// carries the absolute slot, so a reader can check a struct by seeing that the numbers run on
// without a gap from its base's last slot.
#define BRINDOVA_WV2_SLOT(n) virtual HRESULT STDMETHODCALLTYPE slot_##n() = 0

namespace brindova::platform::webview2 {

// The add_ methods write one of these through their token argument; its 64-bit value is opaque to
// the backend. Since every remove_ method here is a placeholder, the token can be received but not
// handed back.
struct EventToken {
    std::int64_t value;
};

// Passed by value to put_DefaultBackgroundColor, so the member order alpha, red, green, blue and
// the one-byte width of each must stay as they are for the four bytes to reach the runtime in the
// layout it reads.
struct Color {
    BYTE a;
    BYTE r;
    BYTE g;
    BYTE b;
};

// Every enum here has a fixed 32-bit underlying type so it has the size of the runtime's values;
// only the enumerators the backend names are listed, but a fixed underlying type lets such a
// variable hold any 32-bit value, so a value read back from the runtime may match none of them.
enum MoveFocusReason : std::int32_t { MOVE_FOCUS_REASON_PROGRAMMATIC = 0 };
// Only clipboard reading is named; any other kind read through get_PermissionKind arrives as an
// unnamed value of this enum and should be treated as a kind the backend does not recognise.
enum PermissionKind : std::int32_t { PERMISSION_KIND_CLIPBOARD_READ = 6 };
// Written through put_State on permission arguments; DEFAULT hands the decision back to the
// runtime's own handling, while ALLOW and DENY settle the request.
enum PermissionState : std::int32_t {
    PERMISSION_STATE_DEFAULT = 0,
    PERMISSION_STATE_ALLOW = 1,
    PERMISSION_STATE_DENY = 2,
};
// Read through get_ProcessFailedKind on the base failure arguments, the only getter available
// without querying for ProcessFailedEventArgs2.
enum ProcessFailedKind : std::int32_t {
    PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED = 0,
    PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED = 1,
    PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE = 2,
    PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED = 3,
};
// Readable only through ProcessFailedEventArgs2::get_Reason, so on a runtime where that query
// comes back empty the reason is unknown and only the kind is available.
enum ProcessFailedReason : std::int32_t {
    PROCESS_FAILED_REASON_UNEXPECTED = 0,
    PROCESS_FAILED_REASON_UNRESPONSIVE = 1,
    PROCESS_FAILED_REASON_TERMINATED = 2,
    PROCESS_FAILED_REASON_CRASHED = 3,
    PROCESS_FAILED_REASON_LAUNCH_FAILED = 4,
    PROCESS_FAILED_REASON_OUT_OF_MEMORY = 5,
    PROCESS_FAILED_REASON_PROFILE_DELETED = 6,
};
// Passed to put_MemoryUsageTargetLevel, which exists only on ICoreWebView2_19.
enum MemoryUsageTargetLevel : std::int32_t { MEMORY_USAGE_TARGET_LEVEL_NORMAL = 0, MEMORY_USAGE_TARGET_LEVEL_LOW = 1 };
// Read from accelerator-key arguments; the SYSTEM_ variants carry keys that Windows reports as
// system keys, such as those pressed together with Alt, so a check for a key press has to accept
// both KEY_DOWN and SYSTEM_KEY_DOWN.
enum KeyEventKind : std::int32_t {
    KEY_EVENT_KIND_KEY_DOWN = 0,
    KEY_EVENT_KIND_KEY_UP = 1,
    KEY_EVENT_KIND_SYSTEM_KEY_DOWN = 2,
    KEY_EVENT_KIND_SYSTEM_KEY_UP = 3,
};

// Forward declarations, needed because handler Invoke signatures and the environment's completion
// handler name these interfaces before their definitions further down.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2Frame;

// [SECTION] interfaces the backend implements

struct ICoreWebView2EnvironmentOptions : IUnknown {
    // Used as Interface::iid by the ComObject that implements the options, so QueryInterface from
    // the runtime succeeds only for this iid or IID_IUnknown. Unlike the runtime-side structs,
    // every method is declared, because an object the backend implements must fill every slot the
    // runtime may call, getters included. By COM convention a string returned through an LPWSTR
    // out-parameter is allocated with CoTaskMemAlloc and freed by the caller.
    static constexpr GUID iid{0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
    virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// The completion handler passed to the loader's environment-creation export; result carries the
// failure HRESULT and environment may be null when creation fails, so both need checking. If the
// runtime never answers, Invoke never runs, which is what the creation time limit in
// CreationLimits guards against.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
    static constexpr GUID iid{0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
};

// Passed to CreateCoreWebView2Controller; as with the environment, controller may be null when
// result is a failure, and the call may never come at all.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
    static constexpr GUID iid{0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

// Receives the id the runtime gives the registered script; the id would only be needed by
// RemoveScriptToExecuteOnDocumentCreated, which is a placeholder here.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
    static constexpr GUID iid{0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

// Receives the script's result as JSON text; result reports whether the script could be run at
// all.
struct ICoreWebView2ExecuteScriptCompletedHandler : IUnknown {
    static constexpr GUID iid{0x49511172, 0xcc67, 0x4bca, {0x99, 0x23, 0x13, 0x71, 0x12, 0xf4, 0xc4, 0xcc}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR json) = 0;
};

// [SECTION] event arguments

struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
    // Source is the URI of the document that posted the message; the returned string belongs to
    // the caller, who frees it with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;  // 3
    BRINDOVA_WV2_SLOT(4);                                              // get_WebMessageAsJson
    // Fails when the page posted something other than a string; with get_WebMessageAsJson left as
    // a placeholder, such a message can only be seen as this failure, never read.
    virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;  // 5
};

// The handler decides within Invoke: put_Cancel(TRUE) stops the navigation to get_Uri's target
// before it begins.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
    BRINDOVA_WV2_SLOT(4);                                        // get_IsUserInitiated
    BRINDOVA_WV2_SLOT(5);                                        // get_IsRedirected
    BRINDOVA_WV2_SLOT(6);                                        // get_RequestHeaders
    BRINDOVA_WV2_SLOT(7);                                        // get_Cancel
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;  // 8
};

// Setting Handled to TRUE without ever setting a new window makes the runtime open no window,
// which leaves get_Uri as the only trace of the request for the backend to act on.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 3
    BRINDOVA_WV2_SLOT(4);                                        // put_NewWindow
    BRINDOVA_WV2_SLOT(5);                                        // get_NewWindow
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;  // 6
};

// No deferral is taken (GetDeferral is a placeholder), so the decision must be written with
// put_State before Invoke returns.
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;                      // 3
    virtual HRESULT STDMETHODCALLTYPE get_PermissionKind(PermissionKind* kind) = 0;  // 4
    BRINDOVA_WV2_SLOT(5);                                                            // get_IsUserInitiated
    BRINDOVA_WV2_SLOT(6);                                                            // get_State
    virtual HRESULT STDMETHODCALLTYPE put_State(PermissionState state) = 0;          // 7
    BRINDOVA_WV2_SLOT(8);                                                            // GetDeferral
};

// Reached by query on the top-level event's arguments, but delivered directly to frame permission
// handlers; put_Handled is at slot 10 after the base's nine entries.
struct ICoreWebView2PermissionRequestedEventArgs2 : ICoreWebView2PermissionRequestedEventArgs {
    static constexpr GUID iid{0x74d7127f, 0x9de6, 0x4200, {0x87, 0x34, 0x42, 0xd6, 0xfb, 0x4f, 0xf7, 0x41}};
    BRINDOVA_WV2_SLOT(9);                                                  // get_Handled
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;       // 10
};

// The base version exposes only the kind; reasons need a query for the second version.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(ProcessFailedKind* kind) = 0;  // 3
};

// Slots 5 to 7 are listed although unused, keeping the struct's vtable count equal to the real
// interface's.
struct ICoreWebView2ProcessFailedEventArgs2 : ICoreWebView2ProcessFailedEventArgs {
    static constexpr GUID iid{0x4dab9422, 0x46fa, 0x4c3e, {0xa5, 0xd2, 0x41, 0xd2, 0x07, 0x1d, 0x36, 0x80}};
    virtual HRESULT STDMETHODCALLTYPE get_Reason(ProcessFailedReason* reason) = 0;  // 4
    BRINDOVA_WV2_SLOT(5);                                                           // get_ExitCode
    BRINDOVA_WV2_SLOT(6);                                                           // get_ProcessDescription
    BRINDOVA_WV2_SLOT(7);                                                           // get_FrameInfosForFailedProcess
};

// get_Frame hands out the base frame interface, so the frame's permission event needs a query for
// ICoreWebView2Frame3 and is absent on runtimes without it.
struct ICoreWebView2FrameCreatedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_Frame(ICoreWebView2Frame** frame) = 0;  // 3
};

// Only get_Uri is called, at slot 9, so the six event registration methods before it are
// placeholders.
struct ICoreWebView2DownloadOperation : IUnknown {
    BRINDOVA_WV2_SLOT(3);                                        // add_BytesReceivedChanged
    BRINDOVA_WV2_SLOT(4);                                        // remove_BytesReceivedChanged
    BRINDOVA_WV2_SLOT(5);                                        // add_EstimatedEndTimeChanged
    BRINDOVA_WV2_SLOT(6);                                        // remove_EstimatedEndTimeChanged
    BRINDOVA_WV2_SLOT(7);                                        // add_StateChanged
    BRINDOVA_WV2_SLOT(8);                                        // remove_StateChanged
    virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;  // 9
};

// Cancelling and marking as handled are separate: put_Cancel stops the download, while put_Handled
// concerns the runtime's default download UI; both must be written inside Invoke.
struct ICoreWebView2DownloadStartingEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_DownloadOperation(ICoreWebView2DownloadOperation** operation) = 0;  // 3
    BRINDOVA_WV2_SLOT(4);                                              // get_Cancel
    virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;     // 5
    BRINDOVA_WV2_SLOT(6);                                              // get_ResultFilePath
    BRINDOVA_WV2_SLOT(7);                                              // put_ResultFilePath
    BRINDOVA_WV2_SLOT(8);                                              // get_Handled
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;   // 9
};

// The lParam is the one Windows attached to the key message, passed as a signed INT, so bit tests
// on it should convert it to an unsigned type first; put_Handled(TRUE) keeps the key from reaching
// the page.
struct ICoreWebView2AcceleratorKeyPressedEventArgs : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventKind(KeyEventKind* kind) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) = 0;            // 4
    virtual HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lparam) = 0;      // 5
    BRINDOVA_WV2_SLOT(6);                                                        // get_PhysicalKeyStatus
    BRINDOVA_WV2_SLOT(7);                                                        // get_Handled
    virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;            // 8
};

// Arguments the backend does not look into.
struct ICoreWebView2ContentLoadingEventArgs : IUnknown {};
// An empty struct is enough because these arguments are only received and never called through; a
// method added later must go at its real slot number.
struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {};

// [SECTION] event handlers the backend implements

struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
    // Each handler interface gives make_callback the Invoke signature from which InvokeSignature
    // derives the ComCallback type, and its iid is the one ComObject answers; both must match the
    // runtime's for the handler to be accepted and called correctly.
    static constexpr GUID iid{0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// Registered with ICoreWebView2::add_NavigationStarting; the sender is the webview that raised the
// event.
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
    static constexpr GUID iid{0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// Invoked when the new document begins to load; its arguments carry nothing the backend reads.
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
    static constexpr GUID iid{0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ContentLoadingEventArgs* args) = 0;
};

// Registered at slot 15 of ICoreWebView2; the arguments are passed through unopened.
struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
    static constexpr GUID iid{0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

// Registered through add_NewWindowRequested at slot 44.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
    static constexpr GUID iid{0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

// For the top-level document only; iframe requests come through the frame variant below once a
// frame has been queried for Frame3.
struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
    static constexpr GUID iid{0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

// The sender is the controller, not the webview, because this event is raised and registered on
// ICoreWebView2Controller.
struct ICoreWebView2AcceleratorKeyPressedEventHandler : IUnknown {
    static constexpr GUID iid{0xb29c7e28, 0xfa79, 0x41a8, {0x8e, 0x44, 0x65, 0x81, 0x1c, 0x76, 0xdc, 0xb2}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Controller* sender,
                                             ICoreWebView2AcceleratorKeyPressedEventArgs* args) = 0;
};

// Covers browser, renderer and frame renderer failures, told apart by the kind in the arguments.
struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
    static constexpr GUID iid{0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// Available only through ICoreWebView2_4, so on an older runtime no frames are reported.
struct ICoreWebView2FrameCreatedEventHandler : IUnknown {
    static constexpr GUID iid{0x38059770, 0x9baa, 0x11eb, {0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, ICoreWebView2FrameCreatedEventArgs* args) = 0;
};

// Receives ICoreWebView2PermissionRequestedEventArgs2 directly, so put_Handled can be called
// without a query.
struct ICoreWebView2FramePermissionRequestedEventHandler : IUnknown {
    static constexpr GUID iid{0x845d0edd, 0x8bd8, 0x429b, {0x99, 0x15, 0x48, 0x21, 0x78, 0x9f, 0x23, 0xe9}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2Frame* sender,
                                             ICoreWebView2PermissionRequestedEventArgs2* args) = 0;
};

// Registered through ICoreWebView2_4::add_DownloadStarting, so like frame events it needs that
// query to succeed.
struct ICoreWebView2DownloadStartingEventHandler : IUnknown {
    static constexpr GUID iid{0xefedc989, 0xc396, 0x41ca, {0x83, 0xf7, 0x07, 0xf8, 0x45, 0xa5, 0x57, 0x24}};
    virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                             ICoreWebView2DownloadStartingEventArgs* args) = 0;
};

// [SECTION] frames

// An iframe of the top-level document.
struct ICoreWebView2Frame : IUnknown {
    // All eight base frame methods are unused placeholders, filling slots 3 to 10 so that Frame3's
    // own methods land where the runtime has them.
    BRINDOVA_WV2_SLOT(3);   // get_Name
    BRINDOVA_WV2_SLOT(4);   // add_NameChanged
    BRINDOVA_WV2_SLOT(5);   // remove_NameChanged
    BRINDOVA_WV2_SLOT(6);   // AddHostObjectToScriptWithOrigins
    BRINDOVA_WV2_SLOT(7);   // RemoveHostObjectFromScript
    BRINDOVA_WV2_SLOT(8);   // add_Destroyed
    BRINDOVA_WV2_SLOT(9);   // remove_Destroyed
    BRINDOVA_WV2_SLOT(10);  // IsDestroyed
};

struct ICoreWebView2Frame3 : ICoreWebView2Frame {
    // Frame2's thirteen methods fill slots 11 to 23, which puts Frame3's add_PermissionRequested
    // at slot 24.
    static constexpr GUID iid{0xb50d82cc, 0xcc28, 0x481d, {0x96, 0x14, 0xcb, 0x04, 0x88, 0x95, 0xe6, 0xa0}};
    // Frame2: NavigationStarting, ContentLoading, NavigationCompleted and
    // DOMContentLoaded (add, remove), ExecuteScript, PostWebMessageAsJson,
    // PostWebMessageAsString, WebMessageReceived (add, remove).
    BRINDOVA_WV2_SLOT(11);
    BRINDOVA_WV2_SLOT(12);
    BRINDOVA_WV2_SLOT(13);
    BRINDOVA_WV2_SLOT(14);
    BRINDOVA_WV2_SLOT(15);
    BRINDOVA_WV2_SLOT(16);
    BRINDOVA_WV2_SLOT(17);
    BRINDOVA_WV2_SLOT(18);
    BRINDOVA_WV2_SLOT(19);
    BRINDOVA_WV2_SLOT(20);
    BRINDOVA_WV2_SLOT(21);
    BRINDOVA_WV2_SLOT(22);
    BRINDOVA_WV2_SLOT(23);
    // Frame3 itself.
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2FramePermissionRequestedEventHandler* handler,
                                                              EventToken* token) = 0;  // 24
};

// [SECTION] environment, controller, settings

struct ICoreWebView2Environment : IUnknown {
    // The controller's window becomes a child of parent; the result arrives later through the
    // completion handler, not from this call's HRESULT, which only reports whether creation could
    // start.
    virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
        HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;  // 3
};

// Returned by the controller completion handler; it owns the window that shows the page, and
// get_CoreWebView2 gives the base ICoreWebView2 from which the numbered versions are queried.
struct ICoreWebView2Controller : IUnknown {
    BRINDOVA_WV2_SLOT(3);                                                    // get_IsVisible
    virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;       // 4
    BRINDOVA_WV2_SLOT(5);                                                    // get_Bounds
    // RECT is passed by value, in client coordinates of the parent window.
    virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;           // 6
    BRINDOVA_WV2_SLOT(7);                                                    // get_ZoomFactor
    virtual HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoom) = 0;       // 8
    BRINDOVA_WV2_SLOT(9);                                                    // add_ZoomFactorChanged
    BRINDOVA_WV2_SLOT(10);                                                   // remove_ZoomFactorChanged
    BRINDOVA_WV2_SLOT(11);                                                   // SetBoundsAndZoomFactor
    // Moves keyboard focus into the page; the backend only uses the programmatic reason.
    virtual HRESULT STDMETHODCALLTYPE MoveFocus(MoveFocusReason reason) = 0; // 12
    BRINDOVA_WV2_SLOT(13);                                                   // add_MoveFocusRequested
    BRINDOVA_WV2_SLOT(14);                                                   // remove_MoveFocusRequested
    BRINDOVA_WV2_SLOT(15);                                                   // add_GotFocus
    BRINDOVA_WV2_SLOT(16);                                                   // remove_GotFocus
    BRINDOVA_WV2_SLOT(17);                                                   // add_LostFocus
    BRINDOVA_WV2_SLOT(18);                                                   // remove_LostFocus
    virtual HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
        ICoreWebView2AcceleratorKeyPressedEventHandler* handler, EventToken* token) = 0;  // 19
    BRINDOVA_WV2_SLOT(20);                                                   // remove_AcceleratorKeyPressed
    BRINDOVA_WV2_SLOT(21);                                                   // get_ParentWindow
    BRINDOVA_WV2_SLOT(22);                                                   // put_ParentWindow
    // Lets the runtime update its sense of where the parent window sits on screen after the parent
    // is moved.
    virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;  // 23
    // Closes the webview; after this the controller and the webview obtained from it should not be
    // called again.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;                           // 24
    virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;  // 25
};

// Reached by query; on a runtime without it the default background colour cannot be set.
struct ICoreWebView2Controller2 : ICoreWebView2Controller {
    static constexpr GUID iid{0xc979903e, 0xd4ca, 0x4228, {0x92, 0xeb, 0x47, 0xee, 0x3f, 0xa9, 0x6e, 0xab}};
    BRINDOVA_WV2_SLOT(26);                                                           // get_DefaultBackgroundColor
    virtual HRESULT STDMETHODCALLTYPE put_DefaultBackgroundColor(Color color) = 0;  // 27
};

// Obtained from ICoreWebView2::get_Settings; each put_ method changes one behaviour of that
// webview, and only setters are called, so every getter before a used setter is a placeholder.
struct ICoreWebView2Settings : IUnknown {
    BRINDOVA_WV2_SLOT(3);                                                              // get_IsScriptEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL enabled) = 0;           // 4
    BRINDOVA_WV2_SLOT(5);                                                              // get_IsWebMessageEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;       // 6
    BRINDOVA_WV2_SLOT(7);                                                              // get_AreDefaultScriptDialogsEnabled
    BRINDOVA_WV2_SLOT(8);                                                              // put_AreDefaultScriptDialogsEnabled
    BRINDOVA_WV2_SLOT(9);                                                              // get_IsStatusBarEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;        // 10
    BRINDOVA_WV2_SLOT(11);                                                             // get_AreDevToolsEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;        // 12
    BRINDOVA_WV2_SLOT(13);                                                             // get_AreDefaultContextMenusEnabled
    virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;  // 14
    BRINDOVA_WV2_SLOT(15);                                                             // get_AreHostObjectsAllowed
    BRINDOVA_WV2_SLOT(16);                                                             // put_AreHostObjectsAllowed
    BRINDOVA_WV2_SLOT(17);                                                             // get_IsZoomControlEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;      // 18
};

// Through Settings2 (user agent) and Settings3 (browser accelerator keys),
// which are left at WebView2's defaults.
struct ICoreWebView2Settings4 : ICoreWebView2Settings {
    // Its slots run on from the base: 19 and 20 belong to the base interface, 21 and 22 to
    // Settings2, 23 and 24 to Settings3, and 25 to 28 to Settings4, whose
    // put_IsGeneralAutofillEnabled is the only one used.
    static constexpr GUID iid{0xcb56846c, 0x4168, 0x4d53, {0xb0, 0x4f, 0x03, 0xb6, 0xd6, 0x79, 0x6f, 0xf2}};
    BRINDOVA_WV2_SLOT(19);                                                             // get_IsBuiltInErrorPageEnabled (base)
    BRINDOVA_WV2_SLOT(20);                                                             // put_IsBuiltInErrorPageEnabled (base)
    BRINDOVA_WV2_SLOT(21);                                                             // get_UserAgent
    BRINDOVA_WV2_SLOT(22);                                                             // put_UserAgent
    BRINDOVA_WV2_SLOT(23);                                                             // get_AreBrowserAcceleratorKeysEnabled
    BRINDOVA_WV2_SLOT(24);                                                             // put_AreBrowserAcceleratorKeysEnabled
    BRINDOVA_WV2_SLOT(25);                                                             // get_IsPasswordAutosaveEnabled
    BRINDOVA_WV2_SLOT(26);                                                             // put_IsPasswordAutosaveEnabled
    BRINDOVA_WV2_SLOT(27);                                                             // get_IsGeneralAutofillEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL enabled) = 0;  // 28
};

// Queried separately from Settings4, so pinch zoom can be set only on a runtime that has this
// version.
struct ICoreWebView2Settings5 : ICoreWebView2Settings4 {
    static constexpr GUID iid{0x183e7052, 0x1d03, 0x43a0, {0xab, 0x99, 0x98, 0xe0, 0x43, 0xb6, 0x6b, 0x39}};
    BRINDOVA_WV2_SLOT(29);                                                        // get_IsPinchZoomEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL enabled) = 0;  // 30
};

// Adds swipe navigation at slots 31 and 32, following Settings5's last slot.
struct ICoreWebView2Settings6 : ICoreWebView2Settings5 {
    static constexpr GUID iid{0x11cb3acd, 0x9bc8, 0x43b8, {0x83, 0xbf, 0xf4, 0x07, 0x53, 0x71, 0x4f, 0x87}};
    BRINDOVA_WV2_SLOT(31);                                                             // get_IsSwipeNavigationEnabled
    virtual HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL enabled) = 0;  // 32
};

// [SECTION] the browser

struct ICoreWebView2 : IUnknown {
    // get_Settings yields the base settings interface, whose later versions come from a query on
    // it; strings returned through get_Source are caller-owned and freed with CoTaskMemFree.
    virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;                        // 4
    virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;                          // 5
    BRINDOVA_WV2_SLOT(6);                                                                 // NavigateToString
    virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                             EventToken* token) = 0;  // 7
    BRINDOVA_WV2_SLOT(8);                                                             // remove_NavigationStarting
    virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* handler,
                                                         EventToken* token) = 0;  // 9
    BRINDOVA_WV2_SLOT(10);                                                        // remove_ContentLoading
    BRINDOVA_WV2_SLOT(11);                                                        // add_SourceChanged
    BRINDOVA_WV2_SLOT(12);                                                        // remove_SourceChanged
    BRINDOVA_WV2_SLOT(13);                                                        // add_HistoryChanged
    BRINDOVA_WV2_SLOT(14);                                                        // remove_HistoryChanged
    virtual HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                              EventToken* token) = 0;  // 15
    BRINDOVA_WV2_SLOT(16);  // remove_NavigationCompleted
    BRINDOVA_WV2_SLOT(17);  // add_FrameNavigationStarting
    BRINDOVA_WV2_SLOT(18);  // remove_FrameNavigationStarting
    BRINDOVA_WV2_SLOT(19);  // add_FrameNavigationCompleted
    BRINDOVA_WV2_SLOT(20);  // remove_FrameNavigationCompleted
    BRINDOVA_WV2_SLOT(21);  // add_ScriptDialogOpening
    BRINDOVA_WV2_SLOT(22);  // remove_ScriptDialogOpening
    virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* handler,
                                                              EventToken* token) = 0;  // 23
    BRINDOVA_WV2_SLOT(24);  // remove_PermissionRequested
    virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                        EventToken* token) = 0;  // 25
    BRINDOVA_WV2_SLOT(26);  // remove_ProcessFailed
    // Registration completes asynchronously through the handler; the script then runs in every
    // document created afterwards, so it affects documents created after the registration
    // completes.
    virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
        LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;  // 27
    BRINDOVA_WV2_SLOT(28);  // RemoveScriptToExecuteOnDocumentCreated
    // Runs the script in the current top-level document and reports its result as JSON through the
    // handler, not through the return value.
    virtual HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR script,
                                                    ICoreWebView2ExecuteScriptCompletedHandler* handler) = 0;  // 29
    BRINDOVA_WV2_SLOT(30);                                  // CapturePreview
    virtual HRESULT STDMETHODCALLTYPE Reload() = 0;         // 31
    BRINDOVA_WV2_SLOT(32);                                  // PostWebMessageAsJson
    BRINDOVA_WV2_SLOT(33);                                  // PostWebMessageAsString
    virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                             EventToken* token) = 0;  // 34
    BRINDOVA_WV2_SLOT(35);                                                            // remove_WebMessageReceived
    BRINDOVA_WV2_SLOT(36);                                                            // CallDevToolsProtocolMethod
    BRINDOVA_WV2_SLOT(37);                                                            // get_BrowserProcessId
    // Written through a BOOL out-parameter; GoBack at slot 40 is the matching action.
    virtual HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* can_go_back) = 0;           // 38
    BRINDOVA_WV2_SLOT(39);                                                            // get_CanGoForward
    virtual HRESULT STDMETHODCALLTYPE GoBack() = 0;                                   // 40
    BRINDOVA_WV2_SLOT(41);                                                            // GoForward
    BRINDOVA_WV2_SLOT(42);                                                            // GetDevToolsProtocolEventReceiver
    BRINDOVA_WV2_SLOT(43);                                                            // Stop
    virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler,
                                                             EventToken* token) = 0;  // 44
    BRINDOVA_WV2_SLOT(45);  // remove_NewWindowRequested
    BRINDOVA_WV2_SLOT(46);  // add_DocumentTitleChanged
    BRINDOVA_WV2_SLOT(47);  // remove_DocumentTitleChanged
    BRINDOVA_WV2_SLOT(48);  // get_DocumentTitle
    BRINDOVA_WV2_SLOT(49);  // AddHostObjectToScript
    BRINDOVA_WV2_SLOT(50);  // RemoveHostObjectFromScript
    BRINDOVA_WV2_SLOT(51);  // OpenDevToolsWindow
    BRINDOVA_WV2_SLOT(52);  // add_ContainsFullScreenElementChanged
    BRINDOVA_WV2_SLOT(53);  // remove_ContainsFullScreenElementChanged
    BRINDOVA_WV2_SLOT(54);  // get_ContainsFullScreenElement
    BRINDOVA_WV2_SLOT(55);  // add_WebResourceRequested
    BRINDOVA_WV2_SLOT(56);  // remove_WebResourceRequested
    BRINDOVA_WV2_SLOT(57);  // AddWebResourceRequestedFilter
    BRINDOVA_WV2_SLOT(58);  // RemoveWebResourceRequestedFilter
    BRINDOVA_WV2_SLOT(59);  // add_WindowCloseRequested
    // The base interface ends at slot 60, so the first method of ICoreWebView2_2 takes slot 61.
    BRINDOVA_WV2_SLOT(60);  // remove_WindowCloseRequested
};

// ICoreWebView2_2 to _4 add 7, 5 and 4 methods (slots 61 to 76).
struct ICoreWebView2_4 : ICoreWebView2 {
    // Querying this iid succeeds only on runtimes with ICoreWebView2_4; frame creation and
    // download events are unavailable otherwise.
    static constexpr GUID iid{0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}};
    // _2: WebResourceResponseReceived (add, remove), NavigateWithWebResourceRequest,
    // DOMContentLoaded (add, remove), get_CookieManager, get_Environment.
    BRINDOVA_WV2_SLOT(61);
    BRINDOVA_WV2_SLOT(62);
    BRINDOVA_WV2_SLOT(63);
    BRINDOVA_WV2_SLOT(64);
    BRINDOVA_WV2_SLOT(65);
    BRINDOVA_WV2_SLOT(66);
    BRINDOVA_WV2_SLOT(67);
    // _3: TrySuspend, Resume, get_IsSuspended, SetVirtualHostNameToFolderMapping,
    // ClearVirtualHostNameToFolderMapping.
    BRINDOVA_WV2_SLOT(68);
    BRINDOVA_WV2_SLOT(69);
    BRINDOVA_WV2_SLOT(70);
    BRINDOVA_WV2_SLOT(71);
    BRINDOVA_WV2_SLOT(72);
    // _4 itself.
    virtual HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* handler,
                                                       EventToken* token) = 0;  // 73
    BRINDOVA_WV2_SLOT(74);                                                      // remove_FrameCreated
    virtual HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* handler,
                                                           EventToken* token) = 0;  // 75
    BRINDOVA_WV2_SLOT(76);                                                          // remove_DownloadStarting
};

// ICoreWebView2_5 to _7 add 2, 1 and 1 methods (slots 77 to 80).
struct ICoreWebView2_8 : ICoreWebView2_4 {
    // Slots 77 to 80 belong to versions 5 to 7; version 8's own methods run from 81 to 87, with
    // put_IsMuted the only one called.
    static constexpr GUID iid{0xe9632730, 0x6e1e, 0x43ab, {0xb7, 0xb8, 0x7b, 0x2c, 0x9e, 0x62, 0xe0, 0x94}};
    // _5: ClientCertificateRequested (add, remove). _6: OpenTaskManagerWindow.
    // _7: PrintToPdf.
    BRINDOVA_WV2_SLOT(77);
    BRINDOVA_WV2_SLOT(78);
    BRINDOVA_WV2_SLOT(79);
    BRINDOVA_WV2_SLOT(80);
    // _8 itself.
    BRINDOVA_WV2_SLOT(81);                                               // add_IsMutedChanged
    BRINDOVA_WV2_SLOT(82);                                               // remove_IsMutedChanged
    BRINDOVA_WV2_SLOT(83);                                               // get_IsMuted
    virtual HRESULT STDMETHODCALLTYPE put_IsMuted(BOOL muted) = 0;       // 84
    BRINDOVA_WV2_SLOT(85);                                               // add_IsDocumentPlayingAudioChanged
    BRINDOVA_WV2_SLOT(86);                                               // remove_IsDocumentPlayingAudioChanged
    BRINDOVA_WV2_SLOT(87);                                               // get_IsDocumentPlayingAudio
};

struct ICoreWebView2_19 : ICoreWebView2_8 {
    // Versions 9 to 18 are folded into this one struct because the backend queries only _19; their
    // slots are listed version by version below, 88 to 118 in all. A runtime that has _8 but not
    // _19 still yields a _8 reference, so muting can work where the memory target cannot.
    static constexpr GUID iid{0x6921f954, 0x79b0, 0x437f, {0xa9, 0x97, 0xc8, 0x58, 0x11, 0x89, 0x7c, 0x68}};
    // _9: IsDefaultDownloadDialogOpenChanged (add, remove), get_IsDefaultDownloadDialogOpen,
    // Open/CloseDefaultDownloadDialog, DefaultDownloadDialogCornerAlignment (get, put),
    // DefaultDownloadDialogMargin (get, put).
    BRINDOVA_WV2_SLOT(88);
    BRINDOVA_WV2_SLOT(89);
    BRINDOVA_WV2_SLOT(90);
    BRINDOVA_WV2_SLOT(91);
    BRINDOVA_WV2_SLOT(92);
    BRINDOVA_WV2_SLOT(93);
    BRINDOVA_WV2_SLOT(94);
    BRINDOVA_WV2_SLOT(95);
    BRINDOVA_WV2_SLOT(96);
    // _10: BasicAuthenticationRequested (add, remove).
    BRINDOVA_WV2_SLOT(97);
    BRINDOVA_WV2_SLOT(98);
    // _11: CallDevToolsProtocolMethodForSession, ContextMenuRequested (add, remove).
    BRINDOVA_WV2_SLOT(99);
    BRINDOVA_WV2_SLOT(100);
    BRINDOVA_WV2_SLOT(101);
    // _12: StatusBarTextChanged (add, remove), get_StatusBarText.
    BRINDOVA_WV2_SLOT(102);
    BRINDOVA_WV2_SLOT(103);
    BRINDOVA_WV2_SLOT(104);
    // _13: get_Profile.
    BRINDOVA_WV2_SLOT(105);
    // _14: ServerCertificateErrorDetected (add, remove), ClearServerCertificateErrorActions.
    BRINDOVA_WV2_SLOT(106);
    BRINDOVA_WV2_SLOT(107);
    BRINDOVA_WV2_SLOT(108);
    // _15: FaviconChanged (add, remove), get_FaviconUri, GetFavicon.
    BRINDOVA_WV2_SLOT(109);
    BRINDOVA_WV2_SLOT(110);
    BRINDOVA_WV2_SLOT(111);
    BRINDOVA_WV2_SLOT(112);
    // _16: Print, ShowPrintUI, PrintToPdfStream.
    BRINDOVA_WV2_SLOT(113);
    BRINDOVA_WV2_SLOT(114);
    BRINDOVA_WV2_SLOT(115);
    // _17: PostSharedBufferToScript.
    BRINDOVA_WV2_SLOT(116);
    // _18: LaunchingExternalUriScheme (add, remove).
    BRINDOVA_WV2_SLOT(117);
    BRINDOVA_WV2_SLOT(118);
    // _19 itself.
    BRINDOVA_WV2_SLOT(119);                                                                 // get_MemoryUsageTargetLevel
    // Lets the backend lower the memory usage target of this webview, or restore the normal level.
    virtual HRESULT STDMETHODCALLTYPE put_MemoryUsageTargetLevel(MemoryUsageTargetLevel level) = 0;  // 120
};

// CreateCoreWebView2EnvironmentWithOptions, exported by WebView2Loader.dll.
using CreateEnvironmentWithOptions = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace brindova::platform::webview2

#undef BRINDOVA_WV2_SLOT

#pragma GCC diagnostic pop
