// Sorting a million positions by value, as a run read out of order is sorted before its fits:
// fit::positionOrder beside std::stable_sort of the indices, on the shapes a run file can take
// and on ones chosen to hurt a radix sort (one key, far clusters, every exponent).

#include "../ratio_reporter.h"

#include "fit/position_order.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t count = 1'000'000;

/// A focuser run as vfocus-fit's benchmarks write it: 36000 to 39500 in steps of 0.1, so about
/// 30 readings share each position.
std::vector<double> focuserSteps(std::mt19937_64 &random)
{
    std::uniform_real_distribution<double> position(36000, 39500);
    std::vector<double> positions(count);
    for (double &p : positions)
        p = std::round(position(random) * 10) / 10;
    return positions;
}

std::vector<double> positionsOf(const std::string &shape)
{
    std::mt19937_64 random(20261219);
    std::vector<double> positions = focuserSteps(random);
    if (shape == "sorted")
        std::sort(positions.begin(), positions.end());
    else if (shape == "reversed")
        std::sort(positions.begin(), positions.end(), std::greater<>());
    else if (shape == "distinct") {
        std::uniform_real_distribution<double> position(36000, 39500);
        for (double &p : positions)
            p = position(random);
    } else if (shape == "whole steps") {
        for (double &p : positions)
            p = std::round(p);
    } else if (shape == "21 steps") {
        for (double &p : positions)
            p = 36000 + 150 * static_cast<double>(random() % 21);
    } else if (shape == "one position") {
        std::fill(positions.begin(), positions.end(), 37750.0);
    } else if (shape == "two clusters") {
        for (std::size_t i = 0; i < count; ++i)
            positions[i] = (random() & 1 ? 1e12 : -1e-3) + positions[i];
    } else if (shape == "every exponent") {
        std::uniform_real_distribution<double> exponent(-300, 300);
        for (double &p : positions)
            p = (random() & 1 ? -1 : 1) * std::pow(10.0, exponent(random));
    }
    return positions;
}

const std::vector<double> &cached(const std::string &shape)
{
    static std::map<std::string, std::vector<double>> made;
    auto found = made.find(shape);
    if (found == made.end())
        found = made.emplace(shape, positionsOf(shape)).first;
    return found->second;
}

void positionOrder(benchmark::State &state, const std::string &shape)
{
    const std::vector<double> &positions = cached(shape);
    for (auto _ : state)
        benchmark::DoNotOptimize(fit::positionOrder(positions));
}

void stableSort(benchmark::State &state, const std::string &shape)
{
    const std::vector<double> &positions = cached(shape);
    for (auto _ : state) {
        std::vector<std::uint32_t> order(positions.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&positions](auto a, auto b) { return positions[a] < positions[b]; });
        benchmark::DoNotOptimize(order);
    }
}

const std::vector<std::string> shapes{"shuffled",     "sorted",       "reversed",
                                      "distinct",     "whole steps",  "21 steps",
                                      "one position", "two clusters", "every exponent"};

} // namespace

int main(int argc, char **argv)
{
    // A fixed threshold keeps glibc from raising it after the first large free: each array of a
    // sort then comes fresh from the kernel, faults on each new page and all, as in vfocus-fit's
    // one sort.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string &shape : shapes) {
        const std::string ours = "positionOrder/" + shape, theirs = "stable_sort/" + shape;
        benchmark::RegisterBenchmark(ours.c_str(), positionOrder, shape)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(theirs.c_str(), stableSort, shape)
            ->Unit(benchmark::kMillisecond);
        pairs.emplace_back(ours, theirs);
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(pairs);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
