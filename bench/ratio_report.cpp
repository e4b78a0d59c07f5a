#include "ratio_report.h"

#include <cstdio>
#include <vector>

namespace brindova::bench {

void RatioReport::ReportRuns(const std::vector<Run>& runs) {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
        seconds_[run.benchmark_name()] = run.GetAdjustedRealTime() /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
}

double RatioReport::seconds(const std::string& name) const {
    const auto found = seconds_.find(name);
    return found == seconds_.end() ? -1.0 : found->second;
}

void RatioReport::print_ratios() const {
    const std::vector<std::string> sizes{"1366x820", "1920x1080", "3840x2160"};
    const std::vector<std::string> views{"grid", "maximized"};
    std::printf("\nRatios (cold cache before each timed run; targets in brackets)\n");
    std::printf("%-10s %-10s %12s %12s %12s %14s %14s\n", "size", "view", "frame ms", "SDL2/frame", "frame/memcpy",
                "hover/memcpy", "GUI pass ms");
    for (const std::string& size : sizes) {
        const double memcpy_s = seconds("memcpy/" + size + "/manual_time");
        for (const std::string& view : views) {
            const double frame = seconds("render_full/" + view + "/" + size + "/manual_time");
            const double sdl = seconds("sdl2_software/" + view + "/" + size + "/manual_time");
            const double hover = seconds("render_hover/" + view + "/" + size + "/manual_time");
            const double pass = seconds("gui_pass/" + view + "/" + size);
            auto ratio = [](double a, double b) { return (a > 0 && b > 0) ? a / b : -1.0; };
            std::printf("%-10s %-10s %12.3f %12.1f %12.2f %14.3f %14.3f\n", size.c_str(), view.c_str(), frame * 1e3,
                        ratio(sdl, frame), ratio(frame, memcpy_s), ratio(hover, memcpy_s), pass * 1e3);
        }
    }
    std::printf("targets: SDL2/frame >= 8, frame/memcpy <= 1.5, hover/memcpy < 1\n");
}

}  // namespace brindova::bench
