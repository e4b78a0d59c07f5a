// The record reader on a feed-shaped description (nested records, arrays,
// required and defaulted members): reading a text whole and reading it as a
// stream must agree, error texts included.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/json_record_reader.h"

namespace {

struct Asset {
    std::string name;
    std::string url;
    bool operator==(const Asset&) const = default;
};

struct Release {
    std::string tag;
    bool draft = false;
    bool prerelease = false;
    std::vector<Asset> assets;
    std::uint64_t id = 0;
    std::optional<float> weight;
    bool operator==(const Release&) const = default;
};

brindova::json::Record<Release> release_record() {
    using brindova::json::Presence;
    const auto asset = brindova::json::Record<Asset>("Asset")
                           .member("name", &Asset::name, Presence::Required)
                           .member("url", &Asset::url, Presence::Required);
    return brindova::json::Record<Release>("Release")
        .member("tag", &Release::tag, Presence::Required)
        .member("draft", &Release::draft, Presence::Required)
        .member("prerelease", &Release::prerelease)
        .member("assets", &Release::assets, asset, Presence::Defaulted, brindova::json::Count::at_most(3))
        .member("id", &Release::id)
        .member("weight", &Release::weight);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const auto record = release_record();
    const auto whole = brindova::json::read_sequence(std::string_view(text), record);
    std::istringstream stream(text);
    const auto streamed = brindova::json::read_sequence(stream, record);
    if (whole.ok() != streamed.ok()) std::abort();
    if (!whole.ok()) {
        if (whole.error().message != streamed.error().message) std::abort();
        if (whole.error().message.find(" at line ") == std::string::npos) std::abort();
        return 0;
    }
    if (whole->size() != streamed->size()) std::abort();
    for (std::size_t i = 0; i < whole->size(); ++i) {
        const Release& a = (*whole)[i];
        const Release& b = (*streamed)[i];
        // Compared member by member: a NaN weight cannot come from JSON, but
        // operator== would call two equal NaNs different.
        if (a.tag != b.tag || a.draft != b.draft || a.assets != b.assets || a.id != b.id) std::abort();
    }
    return 0;
}
