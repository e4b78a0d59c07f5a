#pragma once

// The two self-update workers. Each runs on a detached thread of its own and
// reports exactly once through the callback it was given; the callback is
// called on the worker's thread, so it must be safe to call from there (the
// shell posts the report into its event loop). A thread that cannot be
// started ends the program with a message on the standard error stream.

#include <functional>
#include <string>
#include <variant>

#include "updater/release_info.h"

namespace brindova::updater {

struct CheckSetup;

// Outcome of a release check.
struct CheckAvailable {
    ReleaseInfo release;
    bool operator==(const CheckAvailable&) const = default;
};
struct CheckUpToDate {
    bool operator==(const CheckUpToDate&) const = default;
};
struct CheckFailed {
    std::string message;  // ready to show
    bool operator==(const CheckFailed&) const = default;
};
using UpdateCheckReport = std::variant<CheckAvailable, CheckUpToDate, CheckFailed>;

// Outcome of an install: the apply script runs and the program should exit.
struct InstallStarted {
    bool operator==(const InstallStarted&) const = default;
};
struct InstallFailed {
    std::string message;  // ready to show
    bool operator==(const InstallFailed&) const = default;
};
using UpdateInstallReport = std::variant<InstallStarted, InstallFailed>;

using UpdateCheckReporter = std::function<void(UpdateCheckReport)>;
using UpdateInstallReporter = std::function<void(UpdateInstallReport)>;

// Starts a detached release check of the feed that `setup` names and returns
// at once. The worker owns its copies of the setup and the reporter.
void spawn_update_check(UpdateCheckReporter report, const CheckSetup& setup);
// The check worker's body: asks the release feed and reports once.
void update_check_thread(UpdateCheckReporter report, const CheckSetup& setup);

// Starts a detached install of `release` and returns at once.
void spawn_update_install(ReleaseInfo release, UpdateInstallReporter report);
// The install worker's body: downloads, unpacks, starts the apply script and
// reports once.
void update_install_thread(ReleaseInfo release, UpdateInstallReporter report);

}  // namespace brindova::updater
