#pragma once

// How the shell starts the two update workers. The program uses the real
// updater; tests put recorders here. Each worker reports once, through the
// event-loop proxy it was given.

#include <functional>

#include "shell_types/app_event.h"
#include "updater/release_info.h"

namespace brindova::updater {
struct CheckSetup;
}

namespace brindova {

struct UpdateWorkers {
    std::function<void(AppEventProxy proxy)> start_check;
    std::function<void(ReleaseInfo release, AppEventProxy proxy)> start_install;

    // The release checks ask the built-in feed.
    static UpdateWorkers real();
    // The release checks ask the feed that `check_setup` names.
    static UpdateWorkers real(const updater::CheckSetup& check_setup);
};

}  // namespace brindova
