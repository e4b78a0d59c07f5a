#pragma once

#include <string>

namespace brindova {

// The newest release that is newer than the running program and offers a
// package for this platform.
struct ReleaseInfo {
    std::string version;  // "major.minor.patch"
    // Download address of the package for the platform this build runs on.
    // The name keeps the main platform's wording; on Linux it holds the Linux
    // package's address.
    std::string windows_zip_url;

    bool operator==(const ReleaseInfo&) const = default;
};

}  // namespace brindova
