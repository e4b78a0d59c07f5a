#pragma once

#include <string>

#include "platform/windows/webview2_callback.h"
#include "platform/windows/webview2_com.h"

namespace brindova::platform::webview2 {

// The options object handed to CreateCoreWebView2EnvironmentWithOptions.
ComRef<ICoreWebView2EnvironmentOptions> make_environment_options(std::wstring additional_browser_arguments,
                                                                 std::wstring language);

// The locale name of the user's default UI language, such as "pt-BR".
std::wstring user_interface_language();

}  // namespace brindova::platform::webview2
