/*
 * Describes the JSON shape of a release and of its assets. read_release_feed streams the input
 * through json::read_each with the release schema, which is built once and then shared by every
 * call.
 */
#include "updater/release_feed.h"

#include "common/json_record_reader.h"

namespace brindova::updater {
namespace {

// Built anew on each call; release_record embeds it as the element shape of "assets".
json::Record<GiteaAsset> asset_record() {
    return json::Record<GiteaAsset>("GiteaAsset")
        .member("name", &GiteaAsset::name, json::Presence::Required)
        .member("browser_download_url", &GiteaAsset::browser_download_url, json::Presence::Required);
}

json::Record<GiteaRelease> release_record() {
    return json::Record<GiteaRelease>("GiteaRelease")
        .member("tag_name", &GiteaRelease::tag_name, json::Presence::Required)
        .member("draft", &GiteaRelease::draft, json::Presence::Required)
        .member("prerelease", &GiteaRelease::prerelease, json::Presence::Required)
        .member("assets", &GiteaRelease::assets, asset_record(), json::Presence::Defaulted,
                json::Count::at_most(MAX_ASSETS_PER_RELEASE));
}

}  // namespace

Status read_release_feed(std::istream& input, const std::function<void(GiteaRelease&&)>& take) {
    // Never destroyed: a check still reading when the program ends must not
    // find its schema gone.
    static const auto* const record = new json::Record<GiteaRelease>(release_record());
    return json::read_each(input, *record, take);
}

}  // namespace brindova::updater
