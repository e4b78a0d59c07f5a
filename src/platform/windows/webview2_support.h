#pragma once

// Small helpers shared by the WebView2 files: HRESULTs as results, and the
// strings WebView2 allocates for its caller.

#include <windows.h>

#include <string>

#include "common/result.h"
#include "platform/windows/webview2_com.h"
#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_wide_text.h"

namespace brindova::platform::webview2 {

inline Error failure(const char* what, HRESULT result) {
    return make_error(std::string(what) + ": " + win32::hresult_text(result));
}

inline Status check(const char* what, HRESULT result) {
    if (FAILED(result)) return failure(what, result);
    return ok_status();
}

// Takes a string that WebView2 allocated for the caller.
inline std::string take_text(LPWSTR text) {
    if (text == nullptr) return {};
    std::string utf8 = win32::to_utf8(text);
    CoTaskMemFree(text);
    return utf8;
}

// The address of the browser's top-level document.
inline std::string current_source(ICoreWebView2* webview) {
    LPWSTR source = nullptr;
    if (webview == nullptr || FAILED(webview->get_Source(&source))) return {};
    return take_text(source);
}

}  // namespace brindova::platform::webview2
