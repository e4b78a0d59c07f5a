#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

#include "platform/known_folders.h"

namespace brindova::platform {
namespace {

std::optional<std::filesystem::path> known_folder(REFKNOWNFOLDERID id) {
    PWSTR raw = nullptr;
    const HRESULT result = SHGetKnownFolderPath(id, 0, nullptr, &raw);
    std::optional<std::filesystem::path> folder;
    if (SUCCEEDED(result) && raw != nullptr) folder = std::filesystem::path(raw);
    CoTaskMemFree(raw);
    return folder;
}

}  // namespace

std::optional<ProgramFolders> program_folders_in_known_folders() {
    const auto roaming = known_folder(FOLDERID_RoamingAppData);
    const auto local = known_folder(FOLDERID_LocalAppData);
    if (!roaming || !local) return std::nullopt;
    return ProgramFolders{*roaming / L"brindova" / L"Brindova" / L"config",
                          *local / L"brindova" / L"Brindova" / L"data"};
}

}  // namespace brindova::platform
