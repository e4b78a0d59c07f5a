#include <string>

#include "common/text.h"
#include "updater/app_version.h"
#include "updater/release_feed.h"
#include "updater/version.h"

namespace brindova::updater {
namespace {

// Lower-cases what can lower-case to ASCII: the letters A to Z and the Kelvin
// sign (U+212A, which lower-cases to "k"). Other characters lower-case to
// non-ASCII text (U+0130 to "i" plus a combining dot, which cannot end an
// ASCII suffix), so "ends with" an ASCII suffix is decided exactly as full
// Unicode lower-casing would decide it.
std::string lower_for_ascii_match(std::string_view name) {
    constexpr std::string_view KELVIN_SIGN = "\xE2\x84\xAA";
    const std::string ascii_lowered = text::ascii_lower(name);
    std::string_view rest = ascii_lowered;
    std::string lowered;
    for (std::size_t at = rest.find(KELVIN_SIGN); at != std::string_view::npos;
         at = rest.find(KELVIN_SIGN)) {
        lowered.append(rest.substr(0, at)).push_back('k');
        rest.remove_prefix(at + KELVIN_SIGN.size());
    }
    lowered.append(rest);
    return lowered;
}

std::optional<std::string> package_address(const GiteaRelease& release, std::string_view wanted) {
    std::optional<std::string> address;
    for (const GiteaAsset& asset : release.assets) {
        if (lower_for_ascii_match(asset.name).ends_with(wanted)) address = asset.browser_download_url;
    }
    return address;
}

}  // namespace

ReleaseChooser::ReleaseChooser(std::string_view asset_suffix)
    : wanted_suffix_(lower_for_ascii_match(asset_suffix)), running_(parse_version(APP_VERSION)) {}

void ReleaseChooser::consider(const GiteaRelease& release) {
    if (release.draft || release.prerelease) return;
    const std::optional<Version> version = parse_version(release.tag_name);
    if (!version || (running_ && !is_newer(*version, *running_))) return;
    std::optional<std::string> address = package_address(release, wanted_suffix_);
    if (!address) return;
    if (!best_version_ || is_newer(*version, *best_version_)) {
        best_ = ReleaseInfo{version_text(*version), std::move(*address)};
        best_version_ = version;
    }
}

}  // namespace brindova::updater
