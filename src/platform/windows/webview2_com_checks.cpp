// Compile-time checks of the hand-declared WebView2 interfaces: what a C++
// compiler can check about them without the SDK. The slot of each method the
// backend calls is checked by the Windows test programs, as no constant
// expression yields a vtable index.

#include <cstddef>
#include <type_traits>

#include "platform/windows/webview2_com.h"

namespace brindova::platform::webview2 {
namespace {

// Structures passed by value or filled in by WebView2.
static_assert(sizeof(EventToken) == 8 && alignof(EventToken) == 8 && offsetof(EventToken, value) == 0);
// Standard layout makes the offsetof check above well-defined. Trivial copying lets the runtime
// fill in the token as raw bytes.
static_assert(std::is_standard_layout_v<EventToken> && std::is_trivially_copyable_v<EventToken>);
// COREWEBVIEW2_COLOR: A, R, G, B, one byte each.
static_assert(sizeof(Color) == 4 && alignof(Color) == 1);
// Pins the field order with no padding, so four bytes map one to one onto A, R, G, B.
static_assert(offsetof(Color, a) == 0 && offsetof(Color, r) == 1 && offsetof(Color, g) == 2 && offsetof(Color, b) == 3);
static_assert(std::is_standard_layout_v<Color> && std::is_trivially_copyable_v<Color>);
// put_Bounds takes a RECT by value.
static_assert(sizeof(RECT) == 16);

// Enumerations are 32-bit values with WebView2's numbering.
template <class E>
constexpr bool is_32_bit_enum = std::is_enum_v<E> && sizeof(E) == 4 && std::is_signed_v<std::underlying_type_t<E>>;
// Each check pins an enumerator to WebView2's number. A reordered or renumbered declaration would
// change the values that cross the COM boundary, and compilation stops here.
static_assert(is_32_bit_enum<MoveFocusReason> && MOVE_FOCUS_REASON_PROGRAMMATIC == 0);
// The permission handlers compare requests against this value, so it decides which requests the
// backend answers itself.
static_assert(is_32_bit_enum<PermissionKind> && PERMISSION_KIND_CLIPBOARD_READ == 6);
static_assert(is_32_bit_enum<PermissionState> && PERMISSION_STATE_DEFAULT == 0 && PERMISSION_STATE_ALLOW == 1 &&
              PERMISSION_STATE_DENY == 2);
// describe_process_failure switches on these four kinds; a wrong number would turn one kind of
// failure into another.
static_assert(is_32_bit_enum<ProcessFailedKind> && PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED == 0 &&
              PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED == 1 && PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE == 2 &&
              PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED == 3);
// Only the listed reasons are pinned to a number. The remaining enumerators are used by name in
// reason_text.
static_assert(is_32_bit_enum<ProcessFailedReason> && PROCESS_FAILED_REASON_UNEXPECTED == 0 &&
              PROCESS_FAILED_REASON_CRASHED == 3 && PROCESS_FAILED_REASON_OUT_OF_MEMORY == 5 &&
              PROCESS_FAILED_REASON_PROFILE_DELETED == 6);
static_assert(is_32_bit_enum<MemoryUsageTargetLevel> && MEMORY_USAGE_TARGET_LEVEL_NORMAL == 0 &&
              MEMORY_USAGE_TARGET_LEVEL_LOW == 1);
// The shortcut-key handler tells presses from releases by KEY_DOWN and KEY_UP, so their numbers
// must match the runtime's.
static_assert(is_32_bit_enum<KeyEventKind> && KEY_EVENT_KIND_KEY_DOWN == 0 && KEY_EVENT_KIND_KEY_UP == 1 &&
              KEY_EVENT_KIND_SYSTEM_KEY_DOWN == 2 && KEY_EVENT_KIND_SYSTEM_KEY_UP == 3);

// A COM interface is its vtable pointer and nothing else: no data member and
// no second base may slip into a declaration.
template <class... Interfaces>
constexpr bool are_bare_interfaces =
    ((std::is_abstract_v<Interfaces> && std::is_polymorphic_v<Interfaces> && sizeof(Interfaces) == sizeof(void*) &&
      std::is_base_of_v<IUnknown, Interfaces>) && ...);
// A type passes only if it is abstract, polymorphic, exactly one pointer in size and derived from
// IUnknown. The size test rules out data members and the second vtable pointer that a second
// polymorphic base would add. The fold joins all types with &&, so one bad declaration fails the
// whole assertion.
static_assert(are_bare_interfaces<
              ICoreWebView2EnvironmentOptions, ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
              ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
              ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
              ICoreWebView2ExecuteScriptCompletedHandler, ICoreWebView2WebMessageReceivedEventArgs,
              ICoreWebView2NavigationStartingEventArgs, ICoreWebView2NewWindowRequestedEventArgs,
              ICoreWebView2PermissionRequestedEventArgs, ICoreWebView2ContentLoadingEventArgs,
              ICoreWebView2NavigationCompletedEventArgs, ICoreWebView2WebMessageReceivedEventHandler,
              ICoreWebView2NavigationStartingEventHandler, ICoreWebView2ContentLoadingEventHandler,
              ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2NewWindowRequestedEventHandler,
              ICoreWebView2PermissionRequestedEventHandler, ICoreWebView2AcceleratorKeyPressedEventArgs,
              ICoreWebView2AcceleratorKeyPressedEventHandler, ICoreWebView2Environment, ICoreWebView2Controller,
              ICoreWebView2Controller2, ICoreWebView2Settings, ICoreWebView2Settings4, ICoreWebView2Settings5,
              ICoreWebView2Settings6, ICoreWebView2, ICoreWebView2_4, ICoreWebView2_8, ICoreWebView2_19,
              ICoreWebView2PermissionRequestedEventArgs2, ICoreWebView2ProcessFailedEventArgs,
              ICoreWebView2ProcessFailedEventArgs2, ICoreWebView2FrameCreatedEventArgs,
              ICoreWebView2ProcessFailedEventHandler, ICoreWebView2FrameCreatedEventHandler,
              ICoreWebView2FramePermissionRequestedEventHandler, ICoreWebView2Frame, ICoreWebView2Frame3,
              ICoreWebView2DownloadOperation, ICoreWebView2DownloadStartingEventArgs,
              ICoreWebView2DownloadStartingEventHandler>);

// Newer versions extend the older interface in place.
static_assert(std::is_base_of_v<ICoreWebView2Controller, ICoreWebView2Controller2>);
// Each newer interface derives from the one before it, so a pointer obtained for the newer version
// can be used wherever the older one is expected.
static_assert(std::is_base_of_v<ICoreWebView2Settings, ICoreWebView2Settings4> &&
              std::is_base_of_v<ICoreWebView2Settings4, ICoreWebView2Settings5> &&
              std::is_base_of_v<ICoreWebView2Settings5, ICoreWebView2Settings6>);
// The chain runs ICoreWebView2, then _4, _8 and _19, so querying the newest version still reaches
// every older method.
static_assert(std::is_base_of_v<ICoreWebView2, ICoreWebView2_4> && std::is_base_of_v<ICoreWebView2_4, ICoreWebView2_8> &&
              std::is_base_of_v<ICoreWebView2_8, ICoreWebView2_19>);
// The versioned event-argument and frame interfaces extend their base interfaces in the same way.
static_assert(std::is_base_of_v<ICoreWebView2PermissionRequestedEventArgs, ICoreWebView2PermissionRequestedEventArgs2> &&
              std::is_base_of_v<ICoreWebView2ProcessFailedEventArgs, ICoreWebView2ProcessFailedEventArgs2> &&
              std::is_base_of_v<ICoreWebView2Frame, ICoreWebView2Frame3>);

// Interface identifiers are distinct (a copied line would ask for the wrong
// interface and get E_NOINTERFACE, or worse, another one).
constexpr bool same_guid(const GUID& a, const GUID& b) {
    // GUID fields are compared one by one so that the comparison can be evaluated in a constant
    // expression.
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        // Data4 holds the eight trailing bytes; any difference means two distinct identifiers.
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}
// The table collects the identifiers that the distinctness check covers; an interface given a new
// iid has to be listed here to be checked.
constexpr GUID INTERFACE_IDS[] = {
    ICoreWebView2EnvironmentOptions::iid,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler::iid,
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler::iid,
    ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler::iid,
    ICoreWebView2ExecuteScriptCompletedHandler::iid,
    ICoreWebView2WebMessageReceivedEventHandler::iid,
    ICoreWebView2NavigationStartingEventHandler::iid,
    ICoreWebView2ContentLoadingEventHandler::iid,
    ICoreWebView2NavigationCompletedEventHandler::iid,
    ICoreWebView2NewWindowRequestedEventHandler::iid,
    ICoreWebView2PermissionRequestedEventHandler::iid,
    ICoreWebView2DownloadStartingEventHandler::iid,
    ICoreWebView2AcceleratorKeyPressedEventHandler::iid,
    ICoreWebView2Controller2::iid,
    ICoreWebView2Settings4::iid,
    ICoreWebView2Settings5::iid,
    ICoreWebView2Settings6::iid,
    ICoreWebView2_4::iid,
    ICoreWebView2_8::iid,
    ICoreWebView2_19::iid,
    ICoreWebView2PermissionRequestedEventArgs2::iid,
    ICoreWebView2ProcessFailedEventArgs2::iid,
    ICoreWebView2ProcessFailedEventHandler::iid,
    ICoreWebView2FrameCreatedEventHandler::iid,
    ICoreWebView2FramePermissionRequestedEventHandler::iid,
    ICoreWebView2Frame3::iid,
};
// Compares every pair once. The 26 entries give 26 * 25 / 2 = 325 comparisons, all done by the
// compiler.
constexpr bool all_distinct() {
    // The count comes from the array itself, so adding an entry needs no other change.
    constexpr std::size_t count = sizeof(INTERFACE_IDS) / sizeof(INTERFACE_IDS[0]);
    for (std::size_t i = 0; i < count; ++i) {
        // Starting j at i + 1 skips comparing an entry with itself and visits each unordered pair
        // only once.
        for (std::size_t j = i + 1; j < count; ++j) {
            if (same_guid(INTERFACE_IDS[i], INTERFACE_IDS[j])) return false;
        }
    }
    return true;
}
// Compilation fails as soon as any two listed identifiers are equal.
static_assert(all_distinct());

}  // namespace
}  // namespace brindova::platform::webview2
