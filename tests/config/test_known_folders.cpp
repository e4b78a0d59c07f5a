// The Windows test programs' own lookup of the known folders, linked in place
// of the backend's: Windows has no per-process way to point the real known
// folders elsewhere, so the tests name them in two environment variables
// (set by IsolatedFolders). A test that reaches the program's folders without
// them stops at once instead of writing into the real user's AppData.

#include <cstdio>
#include <cstdlib>

#include "config/isolated_folders.h"
#include "platform/known_folders.h"

namespace brindova::platform {

std::optional<ProgramFolders> program_folders_in_known_folders() {
    const char* roaming = std::getenv(testing::TEST_ROAMING_APP_DATA);
    const char* local = std::getenv(testing::TEST_LOCAL_APP_DATA);
    if (roaming == nullptr || local == nullptr) {
        std::fprintf(stderr, "test reached the program's folders without IsolatedFolders\n");
        std::abort();
    }
    return ProgramFolders{std::filesystem::path(roaming) / "brindova" / "Brindova" / "config",
                          std::filesystem::path(local) / "brindova" / "Brindova" / "data"};
}

}  // namespace brindova::platform
