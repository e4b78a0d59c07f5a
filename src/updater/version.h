#pragma once

// Release versions: reading them out of tag texts, ordering and writing them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brindova::updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;

    bool operator==(const Version&) const = default;
    auto operator<=>(const Version&) const = default;  // major, then minor, then patch
};

// Reads "v1.2", "1.2.3-rc.1", "01.002.0003" and the like; nothing when the text
// holds no version. Pre-release and build parts are dropped.
std::optional<Version> parse_version(std::string_view tag);

// a is newer than b when it is greater, major first; equal versions are not.
bool is_newer(const Version& a, const Version& b);

// "major.minor.patch" without leading zeros or "v".
std::string version_text(const Version& version);

}  // namespace brindova::updater
