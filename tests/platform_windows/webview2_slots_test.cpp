// The vtable slot of every WebView2 method the backend calls, and how many
// slots each declared interface has, read from the compiled program: GCC
// (Itanium C++ ABI) stores a pointer to a virtual method as one more than its
// byte offset in the vtable. The expected numbers are WebView2's own, from
// its published interface definitions.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/windows/webview2_com.h"

namespace brindova::platform::webview2 {
namespace {

template <class Method>
std::size_t vtable_slot(Method method) {
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation{};
    static_assert(sizeof(Method) == sizeof(Representation));
    std::memcpy(&representation, &method, sizeof representation);
    EXPECT_EQ(representation.pointer & 1u, 1u) << "not a virtual method";
    EXPECT_EQ(representation.adjustment, 0);
    return (representation.pointer - 1) / sizeof(void*);
}

// One method more than the interface: its slot is the interface's count.
// (COM interfaces have no virtual destructor, as in the backend's header.)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Interface>
struct SlotCount : Interface {
    virtual void STDMETHODCALLTYPE one_past_the_last() = 0;
};
#pragma GCC diagnostic pop

template <class Interface>
std::size_t slot_count() {
    return vtable_slot(&SlotCount<Interface>::one_past_the_last);
}

TEST(WebView2Slots, EachInterfaceKeepsItsCount) {
    EXPECT_EQ(slot_count<ICoreWebView2EnvironmentOptions>(), 11u);
    EXPECT_EQ(slot_count<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2ExecuteScriptCompletedHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2WebMessageReceivedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2NavigationStartingEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2ContentLoadingEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2NavigationCompletedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2NewWindowRequestedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2PermissionRequestedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2DownloadStartingEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2DownloadOperation>(), 10u);
    EXPECT_EQ(slot_count<ICoreWebView2DownloadStartingEventArgs>(), 10u);
    EXPECT_EQ(slot_count<ICoreWebView2AcceleratorKeyPressedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2ProcessFailedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2FrameCreatedEventHandler>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2FramePermissionRequestedEventHandler>(), 4u);
    // Interfaces the backend only calls: declared up to the last slot used.
    EXPECT_EQ(slot_count<ICoreWebView2Environment>(), 4u);
    EXPECT_EQ(slot_count<ICoreWebView2Controller>(), 26u);
    EXPECT_EQ(slot_count<ICoreWebView2Controller2>(), 28u);
    EXPECT_EQ(slot_count<ICoreWebView2Settings>(), 19u);
    EXPECT_EQ(slot_count<ICoreWebView2Settings4>(), 29u);
    EXPECT_EQ(slot_count<ICoreWebView2Settings5>(), 31u);
    EXPECT_EQ(slot_count<ICoreWebView2Settings6>(), 33u);
    EXPECT_EQ(slot_count<ICoreWebView2>(), 61u);
    EXPECT_EQ(slot_count<ICoreWebView2_4>(), 77u);
    EXPECT_EQ(slot_count<ICoreWebView2_8>(), 88u);
    EXPECT_EQ(slot_count<ICoreWebView2PermissionRequestedEventArgs>(), 9u);
    EXPECT_EQ(slot_count<ICoreWebView2PermissionRequestedEventArgs2>(), 11u);
    EXPECT_EQ(slot_count<ICoreWebView2ProcessFailedEventArgs2>(), 8u);
    EXPECT_EQ(slot_count<ICoreWebView2Frame>(), 11u);
    EXPECT_EQ(slot_count<ICoreWebView2Frame3>(), 25u);
    EXPECT_EQ(slot_count<ICoreWebView2_19>(), 121u);
}

TEST(WebView2Slots, TheMethodsTheBackendCallsSitInWebView2sSlots) {
    EXPECT_EQ(vtable_slot(&ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount), 10u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2WebMessageReceivedEventArgs::TryGetWebMessageAsString), 5u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2NavigationStartingEventArgs::get_Uri), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2NavigationStartingEventArgs::put_Cancel), 8u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::get_Uri), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2NewWindowRequestedEventArgs::put_Handled), 6u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2PermissionRequestedEventArgs::get_PermissionKind), 4u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2PermissionRequestedEventArgs::put_State), 7u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventKind), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_VirtualKey), 4u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::get_KeyEventLParam), 5u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2AcceleratorKeyPressedEventArgs::put_Handled), 8u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2PermissionRequestedEventArgs::get_Uri), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2PermissionRequestedEventArgs2::put_Handled), 10u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2ProcessFailedEventArgs::get_ProcessFailedKind), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2ProcessFailedEventArgs2::get_Reason), 4u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2FrameCreatedEventArgs::get_Frame), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Frame3::add_PermissionRequested), 24u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2DownloadStartingEventArgs::get_DownloadOperation), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2DownloadStartingEventArgs::put_Cancel), 5u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2DownloadStartingEventArgs::put_Handled), 9u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2DownloadOperation::get_Uri), 9u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Environment::CreateCoreWebView2Controller), 3u);

    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::put_IsVisible), 4u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::put_Bounds), 6u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::put_ZoomFactor), 8u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::MoveFocus), 12u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::add_AcceleratorKeyPressed), 19u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::NotifyParentWindowPositionChanged), 23u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::Close), 24u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller::get_CoreWebView2), 25u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Controller2::put_DefaultBackgroundColor), 27u);

    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings::put_IsScriptEnabled), 4u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings::put_IsWebMessageEnabled), 6u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings::put_IsStatusBarEnabled), 10u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings::put_AreDevToolsEnabled), 12u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings::put_AreDefaultContextMenusEnabled), 14u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings::put_IsZoomControlEnabled), 18u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings4::put_IsGeneralAutofillEnabled), 28u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings5::put_IsPinchZoomEnabled), 30u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2Settings6::put_IsSwipeNavigationEnabled), 32u);

    EXPECT_EQ(vtable_slot(&ICoreWebView2::get_Settings), 3u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::get_Source), 4u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::Navigate), 5u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_NavigationStarting), 7u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_ContentLoading), 9u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_NavigationCompleted), 15u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_PermissionRequested), 23u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_ProcessFailed), 25u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::AddScriptToExecuteOnDocumentCreated), 27u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::ExecuteScript), 29u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::Reload), 31u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_WebMessageReceived), 34u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::get_CanGoBack), 38u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::GoBack), 40u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2::add_NewWindowRequested), 44u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2_4::add_FrameCreated), 73u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2_4::add_DownloadStarting), 75u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2_8::put_IsMuted), 84u);
    EXPECT_EQ(vtable_slot(&ICoreWebView2_19::put_MemoryUsageTargetLevel), 120u);
}

}  // namespace
}  // namespace brindova::platform::webview2
