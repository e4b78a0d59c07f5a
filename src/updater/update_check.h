#pragma once

// The release check: asks the feed and chooses the release to offer.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>

#include "platform/update_package.h"
#include "updater/http_agent.h"
#include "updater/update_workers.h"

namespace brindova::updater {

// The feed's address, chosen when the program is built.
#ifdef BRINDOVA_RELEASE_FEED_URL
inline constexpr std::string_view RELEASE_FEED_URL = BRINDOVA_RELEASE_FEED_URL;
#else
#error "BRINDOVA_RELEASE_FEED_URL must be defined by the build (link brindova_updater)"
#endif

// The most bytes of the feed's body, counted after inflating, that a check
// reads. A real feed of five releases is some tens of kilobytes.
inline constexpr std::uint64_t RELEASE_FEED_BODY_LIMIT = 16 * 1024 * 1024;

// What a check uses; tests point it elsewhere.
struct CheckSetup {
    std::string feed_url = std::string(RELEASE_FEED_URL);
    std::string asset_suffix = std::string(platform::update_package().asset_suffix);
    std::uint64_t timeout_secs = UPDATE_CHECK_TIMEOUT_SECS;
    std::uint64_t body_limit = RELEASE_FEED_BODY_LIMIT;
    // Tests only: trust this authority file instead of the system's roots.
    std::filesystem::path trusted_ca_file;
};

// Reads the feed as it streams in and chooses the release.
UpdateCheckReport check_for_update(const CheckSetup& setup = CheckSetup{});

// The report for a feed body: the chosen release, none, or the feed rejected
// with "Resposta inválida de releases: {}".
UpdateCheckReport report_for_feed(std::istream& body, std::string_view asset_suffix);

}  // namespace brindova::updater
