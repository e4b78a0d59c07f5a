#pragma once

// The release feed (a Gitea list of releases) and the choice of the release to
// offer.

#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "updater/release_info.h"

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

// Reads one JSON array of releases followed by nothing but white space. The
// error names the fault and its line and column.
Result<std::vector<GiteaRelease>> read_release_feed(std::istream& input);

// The newest release, newer than the running program, that is neither a draft
// nor a pre-release and offers an asset ending in `asset_suffix` (compared
// lower-cased). Of equal versions the first in the feed wins; of several
// matching assets the last one counts.
std::optional<ReleaseInfo> choose_release(const std::vector<GiteaRelease>& releases,
                                          std::string_view asset_suffix);

}  // namespace brindova::updater
