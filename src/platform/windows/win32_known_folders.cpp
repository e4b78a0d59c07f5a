/*
 * Looks up the roaming and local application-data folders through the shell and builds the
 * program's configuration folder under the first and its data folder under the second. If either
 * lookup fails, no folders are returned at all.
 */
#include <windows.h>
#include <shlobj.h>

#include "platform/known_folders.h"

namespace brindova::platform {
namespace {

// FOLDERID_RoamingAppData and FOLDERID_LocalAppData, spelled out so that no
// separate GUID library has to be linked.
constexpr KNOWNFOLDERID ROAMING_APP_DATA = {0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
constexpr KNOWNFOLDERID LOCAL_APP_DATA = {0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && raw != nullptr) folder = std::filesystem::path(raw);
    // The shell allocates the path with the COM task allocator. It is freed whether or not the
    // call succeeded, and freeing null does nothing.
    CoTaskMemFree(raw);
    return folder;
}

}  // namespace

std::optional<ProgramFolders> program_folders_in_known_folders() {
    const auto roaming = known_folder(ROAMING_APP_DATA);
    const auto local = known_folder(LOCAL_APP_DATA);
    if (!roaming || !local) return std::nullopt;
    return ProgramFolders{*roaming / L"brindova" / L"Brindova" / L"config",
                          *local / L"brindova" / L"Brindova" / L"data"};
}

}  // namespace brindova::platform
