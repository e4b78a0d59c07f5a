#pragma once

// Collects the mean time of each benchmark run, keyed by its name, and
// prints the ratios the renderer is held to once all runs are done.

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace brindova::bench {

class RatioReport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    // Seconds per iteration, or a negative value for a run that did not happen.
    double seconds(const std::string& name) const;
    // A counter of a run, or a negative value.
    double counter(const std::string& name, const std::string& counter) const;
    void print_ratios() const;

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, std::map<std::string, double>> counters_;
};

}  // namespace brindova::bench
