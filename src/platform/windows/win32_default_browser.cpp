#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "common/text.h"
#include "platform/default_browser.h"
#include "platform/windows/win32_error_text.h"
#include "platform/windows/win32_wide_text.h"

namespace brindova::platform {

// The shell opens any text it is given, files and programs included, so only
// web addresses are handed over.
Status open_in_default_browser(const std::string& url) {
    const std::string lower = text::ascii_lower(url);
    if (!lower.starts_with("https://") && !lower.starts_with("http://")) {
        return make_error("not a web address: " + url);
    }
    const std::wstring wide = win32::to_utf16(url);
    if (wide.empty()) return make_error("not a web address: " + url);
    // The shell's handlers may use COM; this runs on a worker thread of its own.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    SetLastError(ERROR_SUCCESS);
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    const DWORD error = GetLastError();
    if (SUCCEEDED(com)) CoUninitialize();
    if (result > 32) return ok_status();
    return make_error(win32::error_text(error != ERROR_SUCCESS ? error : static_cast<DWORD>(result)));
}

}  // namespace brindova::platform
