/*
 * Extends the console reporter. After printing each batch of runs, it keeps one time in seconds
 * and the counters of each run, keyed by a name with the fixed counts removed. print_ratios
 * rebuilds those names to print one row per window size and view. A name or counter that was never
 * stored reads as -1, so a skipped run shows as a negative figure.
 */
#include "ratio_report.h"

#include <cstdio>
#include <vector>

namespace brindova::bench {

void RatioReport::ReportRuns(const std::vector<Run>& runs) {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // Failed or empty runs store nothing, so lookups for them return -1.
        if (run.error_occurred || run.iterations == 0) continue;
        // With repetitions, the median stands for the run.
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (!single && !median) continue;
        // Looked up without the fixed iteration and repetition counts.
        std::string name = run.run_name.str();
        for (const char* part : {"/iterations:", "/repeats:"}) {
            if (const auto at = name.find(part); at != std::string::npos) {
                const auto end = name.find('/', at + 1);
                name.erase(at, end == std::string::npos ? std::string::npos : end - at);
            }
        }
        // The adjusted time is in the run's own unit; dividing by that unit's multiplier gives
        // seconds, so 250 microseconds gives 250 / 1e6 = 0.00025.
        seconds_[name] = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        for (const auto& [key, value] : run.counters) counters_[name][key] = value.value;
    }
}

double RatioReport::counter(const std::string& name, const std::string& counter) const {
    const auto run = counters_.find(name);
    if (run == counters_.end()) return -1.0;
    const auto found = run->second.find(counter);
    return found == run->second.end() ? -1.0 : found->second;
}

double RatioReport::seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? -1.0 : found->second;
}

void RatioReport::print_ratios() const {
    const std::vector<std::string> sizes{"1366x820", "1920x1080", "3840x2160"};
    const std::vector<std::string> views{"grid", "maximized"};
    // Each ratio is measured within one benchmark loop (both sides timed
    // alternately, each from a cold cache), so load on the machine cancels.
    std::printf("\nRatios (each side timed from a cold cache, alternately in the same loop)\n");
    std::printf("%-10s %-10s %10s %10s %12s %14s %14s %12s\n", "size", "view", "frame ms", "memcpy ms", "SDL2/frame",
                "frame/memcpy", "hover/memcpy", "GUI pass ms");
    for (const std::string& size : sizes) {
        // One memcpy time per size is shared by both views, since it depends only on the pixel
        // count.
        const double memcpy_s = seconds("memcpy/" + size + "/manual_time");
        for (const std::string& view : views) {
            const std::string suffix = "/" + view + "/" + size;
            std::printf("%-10s %-10s %10.3f %10.3f %12.1f %14.2f %14.3f %12.3f\n", size.c_str(), view.c_str(),
                        seconds("render_full" + suffix + "/manual_time") * 1e3, memcpy_s * 1e3,
                        counter("sdl2_software" + suffix + "/manual_time", "per_ours"),
                        counter("render_full" + suffix + "/manual_time", "per_memcpy"),
                        counter("render_hover" + suffix + "/manual_time", "per_memcpy"),
                        seconds("gui_pass" + suffix) * 1e3);
        }
    }
    // The targets are only printed; nothing here checks them.
    std::printf("targets: SDL2/frame >= 8, frame/memcpy <= 1.5, hover/memcpy < 1\n");
}

}  // namespace brindova::bench
