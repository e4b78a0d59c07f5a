// The slots' bursts of repeated failures (downloads a slot cancelled, links
// its gate dropped) have their counts written on the main thread: the loop
// sleeps until the next one is due (see the shell's about-to-wait), so a
// flood that is the last thing a page does still gets its count, and no
// frame is drawn for it.

#include <iostream>

#include "common/earlier.h"
#include "webview_manager/webview_manager.h"

namespace brindova {

std::vector<BurstLimitedLog*> WebViewManager::slot_logs() const {
    std::vector<BurstLimitedLog*> logs;
    for (std::size_t slot = 0; slot < SLOT_COUNT; ++slot) {
        if (cancelled_downloads[slot]) logs.push_back(cancelled_downloads[slot].get());
        if (launches[slot]) logs.push_back(&launches[slot]->drops);
    }
    return logs;
}

std::optional<SteadyTime> WebViewManager::next_held_count_due() const {
    std::optional<SteadyTime> earliest;
    for (const BurstLimitedLog* log : slot_logs()) earliest = earlier(earliest, log->count_due());
    return earliest;
}

void WebViewManager::write_ended_burst_counts(SteadyTime now) {
    for (BurstLimitedLog* log : slot_logs()) log->write_count_if_ended(std::cerr, now);
}

void WebViewManager::write_held_counts() {
    for (BurstLimitedLog* log : slot_logs()) log->write_held_count(std::cerr);
    if (write_held_link_counts) write_held_link_counts();
}

}  // namespace brindova
