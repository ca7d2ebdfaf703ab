#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// The console report, followed by the ratio of each measured benchmark to its baseline, in CPU
/// time, or in wall time where the work is done by another process.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    enum class Time { cpu, wall };

    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs,
                           Time time = Time::cpu)
        : pairs_(std::move(pairs)), time_(time)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanoseconds_[run.benchmark_name()] =
                    time_ == Time::cpu ? run.GetAdjustedCPUTime() : run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-28s %-28s %8s\n", "measured", "baseline", "ratio");
        for (const auto &[measured, baseline] : pairs_) {
            // A filter may have left out either one.
            if (!nanoseconds_.count(measured) || !nanoseconds_.count(baseline))
                continue;
            std::printf("%-28s %-28s %8.2f\n", measured.c_str(), baseline.c_str(),
                        nanoseconds_[measured] / nanoseconds_[baseline]);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    Time time_;
    std::map<std::string, double> nanoseconds_;
};

} // namespace bench
