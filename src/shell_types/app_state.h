#pragma once

// The shell's state that the interface reads: view mode, the open
// save-password question and the update status.

#include <cstddef>
#include <string>
#include <variant>

#include "updater/release_info.h"

namespace brindova {

struct ViewGrid {
    bool operator==(const ViewGrid&) const = default;
};
struct ViewMaximized {
    std::size_t slot = 0;
    bool operator==(const ViewMaximized&) const = default;
};
using ViewMode = std::variant<ViewGrid, ViewMaximized>;

// The one open save-password question.
struct PendingCredential {
    std::string origin;    // normalised
    std::string username;  // trimmed
    std::string password;
    std::size_t slot = 0;  // slot index
    bool operator==(const PendingCredential&) const = default;
};

namespace update_status {
struct Checking {
    bool operator==(const Checking&) const = default;
};
struct UpToDate {
    bool operator==(const UpToDate&) const = default;
};
struct Available {
    ReleaseInfo release;
    bool operator==(const Available&) const = default;
};
struct Updating {
    std::string version;
    bool operator==(const Updating&) const = default;
};
struct Failed {
    std::string message;
    bool operator==(const Failed&) const = default;
};
}  // namespace update_status

using UpdateStatus = std::variant<update_status::Checking, update_status::UpToDate,
                                  update_status::Available, update_status::Updating,
                                  update_status::Failed>;

}  // namespace brindova
