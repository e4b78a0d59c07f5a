#include "updater/version.h"

#include <array>
#include <charconv>
#include <system_error>

namespace brindova::updater {
namespace {

// Code points with the Unicode White_Space property, as UTF-8.
constexpr std::array<std::string_view, 25> WHITE_SPACE = {
    "\t", "\n", "\v", "\f", "\r", " ", "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80",
    "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83", "\xE2\x80\x84",
    "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88", "\xE2\x80\x89",
    "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80"};

std::size_t white_space_prefix(std::string_view text) {
    for (std::string_view space : WHITE_SPACE) {
        if (text.starts_with(space)) return space.size();
    }
    return 0;
}

std::size_t white_space_suffix(std::string_view text) {
    for (std::string_view space : WHITE_SPACE) {
        if (text.ends_with(space)) return space.size();
    }
    return 0;
}

std::string_view trim_white_space(std::string_view text) {
    while (std::size_t n = white_space_prefix(text)) text.remove_prefix(n);
    while (std::size_t n = white_space_suffix(text)) text.remove_suffix(n);
    return text;
}

// A non-empty run of ASCII digits that fits in 64 bits.
std::optional<std::uint64_t> parse_number(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    for (char c : piece) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc{} || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    text = trim_white_space(text);
    while (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
    text = text.substr(0, text.find_first_of("-+"));

    const std::size_t first_dot = text.find('.');
    if (first_dot == std::string_view::npos) return std::nullopt;
    const std::string_view major_piece = text.substr(0, first_dot);
    std::string_view rest = text.substr(first_dot + 1);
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
