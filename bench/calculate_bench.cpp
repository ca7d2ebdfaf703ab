// The calculation against the same work done the plain way: strtod/strtol and double arithmetic.
// The plain way is what the core would cost without its exact grammar and extended precision.
#include "ratio_reporter.h"

#include "focus/calculate_focus.h"
#include "focus/number_readers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Paired by index with widthTexts, these give three readings: (1000, 5), (1100, 4.25) and (1400,
// 3.5).
const std::string positionTexts[] = {"1000", "1100", "1400"};
const std::string widthTexts[] = {"5", "4.25", "3.5"};

// One timed iteration reads all three widths, as PlainStrtod does, so the two times compare
// directly.
void ReadWidth(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &text : widthTexts)
            benchmark::DoNotOptimize(focus::ReadWidth(text, "."));
}

void PlainStrtod(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &text : widthTexts)
            benchmark::DoNotOptimize(std::strtod(text.c_str(), nullptr));
}

void ReadPosition(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &text : positionTexts)
            benchmark::DoNotOptimize(focus::ReadPosition(text));
}

void PlainStrtol(benchmark::State &state)
{
    for (auto _ : state)
        for (const std::string &text : positionTexts)
            benchmark::DoNotOptimize(std::strtol(text.c_str(), nullptr, 10));
}

void CalculateFocus(benchmark::State &state)
{
    focus::TFocusTexts texts;
    // Filled before the timed loop, so only the calculation is measured. Positions go to the first
    // three entries of allFocusFields, widths to the next three.
    for (std::size_t i = 0; i < 3; ++i) {
        texts[focus::allFocusFields[i]] = positionTexts[i];
        texts[focus::allFocusFields[i + 3]] = widthTexts[i];
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(focus::CalculateFocus(texts, "."));
}

// Parsing the texts and formatting the results are inside the timed loop, because CalculateFocus
// also starts from texts.
void PlainCalculation(benchmark::State &state)
{
    for (auto _ : state) {
        double f[3];
        long p[3];
        for (int i = 0; i < 3; ++i) {
            f[i] = std::strtod(widthTexts[i].c_str(), nullptr);
            p[i] = std::strtol(positionTexts[i].c_str(), nullptr, 10);
        }
        // The slope comes from the first two readings: |100 / 0.75|, about 133.33 positions per
        // unit of width.
        const double slope = std::fabs(double(p[1] - p[0]) / (f[0] - f[1]));
        // Each side's line is followed down to zero width: high is 1400 - 466.67 = 933.33, low is
        // 1000 + 666.67 = 1666.67, and best is their midpoint, about 1300.
        const double high = static_cast<double>(p[2]) - slope * f[2];
        const double low = static_cast<double>(p[0]) + slope * f[0];
        const double best = low - (low - high) * 0.5;
        std::string bestText = std::to_string(static_cast<int>(best));
        // The cast drops the fraction, so a distance of 733.33 becomes "733".
        std::string uncertaintyText = std::to_string(static_cast<int>(std::fabs(high - low)));
        benchmark::DoNotOptimize(bestText);
        benchmark::DoNotOptimize(uncertaintyText);
    }
}

// Registration happens during static initialisation, before main runs, under the function's name.
BENCHMARK(ReadWidth);
BENCHMARK(PlainStrtod);
BENCHMARK(ReadPosition);
BENCHMARK(PlainStrtol);
BENCHMARK(CalculateFocus);
BENCHMARK(PlainCalculation);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Each pair names a benchmark of the core and then its plain counterpart, spelled as
    // registered above.
    bench::RatioReporter reporter({{"ReadWidth", "PlainStrtod"},
                                   {"ReadPosition", "PlainStrtol"},
                                   {"CalculateFocus", "PlainCalculation"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
