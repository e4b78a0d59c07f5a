#pragma once

// Builds ZIP archives in memory for the updater tests (deflated by zlib).

#include <string>
#include <vector>

namespace brindova::updater::testing {

struct ZipEntryPlan {
    std::string name;     // a name ending in "/" makes a folder entry
    std::string content;
    bool encrypted = false;
    bool stored = false;  // stored instead of deflated
};

std::string build_zip(const std::vector<ZipEntryPlan>& entries);

}  // namespace brindova::updater::testing
