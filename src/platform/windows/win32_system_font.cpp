/*
 * Finds the Segoe UI font file in the Windows Fonts folder and returns its path, or nothing when
 * the folder or the file can't be found.
 */
#include "platform/system_font.h"

#include <windows.h>

#include <system_error>

namespace brindova::platform {

std::optional<std::filesystem::path> interface_font_path() {
    wchar_t folder[MAX_PATH];
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // Zero means the call failed. A value of MAX_PATH or more is the length the path would need,
    // meaning the buffer was too small.
    if (length == 0 || length >= MAX_PATH) return std::nullopt;
    std::filesystem::path path = std::filesystem::path(folder) / L"Fonts" / L"segoeui.ttf";
    std::error_code error;
    // The error_code overload reports failures through error instead of throwing, and any failure
    // counts as no file.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace brindova::platform
