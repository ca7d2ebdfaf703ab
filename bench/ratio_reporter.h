/*
 * Collects CPU times while the benchmarks report and, once all are done, prints a table dividing
 * each measured time by its baseline's. The pairs are matched by full benchmark name, so they must
 * be spelled as registered.
 */
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace bench {

/// The console report, followed by the ratio of each measured benchmark to its baseline.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs))
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        // Aggregates such as means are left out, and a repeated benchmark keeps its last time. The
        // time is in the run's own unit, so both of a pair need the same unit.
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                nanoseconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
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
    std::map<std::string, double> nanoseconds_;
};

} // namespace bench
