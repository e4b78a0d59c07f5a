#pragma once

// The release feed (a Gitea list of releases) and the choice of the release to
// offer.

#include <cstddef>
#include <functional>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "updater/release_info.h"
#include "updater/version.h"

namespace brindova::updater {

struct GiteaAsset {
    std::string name;
    std::string browser_download_url;
};

struct GiteaRelease {
    std::string tag_name;
    bool draft = false;
    bool prerelease = false;
    std::vector<GiteaAsset> assets;  // a missing key means none
};

// A release offers at most this many files; the largest hosts allow as many.
inline constexpr std::size_t MAX_ASSETS_PER_RELEASE = 1000;

// Reads one JSON array of releases followed by nothing but white space,
// handing each release to `take` as soon as it is complete, so that a long
// feed is never held whole. The error names the fault and its line and
// column; the releases handed over before it are then to be forgotten.
Status read_release_feed(std::istream& input, const std::function<void(GiteaRelease&&)>& take);

// Chooses the release to offer among those it is shown one after another:
// the newest release, newer than the running program, that is neither a
// draft nor a pre-release and offers an asset ending in `asset_suffix`
// (compared lower-cased). Of equal versions the first shown wins; of several
// matching assets the last one counts.
class ReleaseChooser {
public:
    explicit ReleaseChooser(std::string_view asset_suffix);

    void consider(const GiteaRelease& release);
    const std::optional<ReleaseInfo>& best() const { return best_; }

private:
    std::string wanted_suffix_;
    std::optional<Version> running_;
    std::optional<ReleaseInfo> best_;
    std::optional<Version> best_version_;
};

}  // namespace brindova::updater
