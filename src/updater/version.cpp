/*
 * Turns release tag texts into Version values. parse_version strips white space and any number of
 * leading 'v' or 'V', then cuts everything from the first '-' or '+'. It then reads major and
 * minor, both required, and an optional patch. Ordering comes from Version's defaulted comparison.
 */
#include "updater/version.h"

#include <charconv>
#include <system_error>

#include "common/text.h"

namespace brindova::updater {
namespace {

// A non-empty run of ASCII digits that fits in 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // A number above 2^64-1 comes back from from_chars as an error, so the piece yields nothing.
    if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view tag) {
    std::string_view core = text::trim_white_space(tag);
    while (!core.empty() && (core.front() == 'v' || core.front() == 'V')) core.remove_prefix(1);
    core = core.substr(0, core.find_first_of("-+"));

    const std::size_t first_dot = core.find('.');
    if (first_dot == std::string_view::npos) return std::nullopt;
    const std::string_view major_piece = core.substr(0, first_dot);
    std::string_view rest = core.substr(first_dot + 1);
    const std::size_t second_dot = rest.find('.');
    const std::string_view minor_piece = rest.substr(0, second_dot);

    Version version;
    auto major = parse_number(major_piece);
    auto minor = parse_number(minor_piece);
    if (!major || !minor) return std::nullopt;
    version.major = *major;
    version.minor = *minor;
    if (second_dot != std::string_view::npos) {
        rest = rest.substr(second_dot + 1);
        auto patch = parse_number(rest.substr(0, rest.find('.')));
        if (!patch) return std::nullopt;
        version.patch = *patch;
    }
    return version;
}

bool is_newer(const Version& a, const Version& b) { return a > b; }

std::string version_text(const Version& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.patch);
}

}  // namespace brindova::updater
