// How often the night's ±σ of the temperature coefficient and of the filter offsets covers the
// truth, and how often a clean night loses a run as outlying, on seeded simulated nights: with
// the runs' sigmas as the scatter is, with sigmas half the scatter (the runs' fits claiming too
// much), and without sigmas. Prints the table docs/night-sigmas.md gives.
//
// Usage: vfocus-night-coverage [NIGHTS]  (2000 a cell unless told)

#include "fit/student_t.h"
#include "night/night_fit.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr double trueSlope = -23.5, focusAt10 = 31250;
const std::map<std::string, double> trueOffsets{{"B", 61}, {"G", -18}, {"L", 0}, {"R", 35}};

struct Sigmas {
    const char *name;
    /// The noise as a multiple of the sigma each run states.
    double noisePerSigma;
    bool known;
};

const Sigmas sigmaKinds[] = {
    {"run sigmas as the scatter", 1, true},
    {"run sigmas half the scatter", 2, true},
    {"no run sigmas", 1, false},
};

/// `n` runs through a night cooling from 14 to 2 °C, L every other run and R, G, B in turn
/// between, each with a sigma of its own between 3 and 15 steps (8 for each when they state
/// none).
std::vector<night::RunResult> simulatedNight(std::mt19937_64 &random, int n, const Sigmas &kind)
{
    std::uniform_real_distribution<double> sigmaOf(3, 15), wobble(-0.4, 0.4);
    std::normal_distribution<double> noise;
    const char *const others[] = {"R", "G", "B"};
    std::vector<night::RunResult> runs;
    for (int i = 0; i < n; ++i) {
        night::RunResult run;
        run.filter = i % 2 == 0 ? "L" : others[(i / 2) % 3];
        run.temperature = std::round((14.0 - 12.0 * i / n + wobble(random)) * 10) / 10;
        const double sigma = kind.known ? sigmaOf(random) : 8;
        run.bestFocus = focusAt10 + trueSlope * (*run.temperature - 10) +
                        trueOffsets.at(run.filter) + kind.noisePerSigma * sigma * noise(random);
        run.sigma = kind.known ? sigma : std::numeric_limits<double>::quiet_NaN();
        runs.push_back(run);
    }
    return runs;
}

struct Tally {
    int nights = 0, slopeWithin1 = 0, slopeWithin2 = 0;
    int offsets = 0, offsetWithin1 = 0, offsetWithin2 = 0;
    int nightsNamingARun = 0;
};

void count(const night::NightFit &night, Tally &tally)
{
    ++tally.nights;
    const double off = std::abs(night.temperatureCoefficient->value - trueSlope);
    tally.slopeWithin1 += off < night.temperatureCoefficient->sigma;
    tally.slopeWithin2 += off < 2 * night.temperatureCoefficient->sigma;
    for (const night::FilterFocus &filter : night.filters) {
        if (filter.filter == night.referenceFilter)
            continue;
        const double truth = trueOffsets.at(filter.filter) - trueOffsets.at(night.referenceFilter);
        const double miss = std::abs(filter.offset.value - truth);
        ++tally.offsets;
        tally.offsetWithin1 += miss < filter.offset.sigma;
        tally.offsetWithin2 += miss < 2 * filter.offset.sigma;
    }
    tally.nightsNamingARun += !night.outliers.empty();
}

double percent(int part, int whole)
{
    return 100.0 * part / whole;
}

/// What Student's t with `degrees` degrees of freedom puts within ±`sigmas`, in percent: the
/// share a sigma whose scale is measured covers.
double tWithin(double sigmas, double degrees)
{
    return 100 * (1 - 2 * fit::studentTUpperTail(sigmas, degrees));
}

} // namespace

int main(int argc, char **argv)
{
    const int nights = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::printf("| runs | run sigmas | coefficient within 1σ / 2σ | offsets within 1σ / 2σ | "
                "t with n − p degrees of freedom | clean nights naming a run |\n"
                "|---|---|---|---|---|---|\n");
    for (const int runs : {8, 12, 24, 48, 200}) {
        for (const Sigmas &kind : sigmaKinds) {
            std::mt19937_64 random(static_cast<unsigned>(runs));
            Tally tally;
            for (int i = 0; i < nights; ++i)
                count(night::fitNight(simulatedNight(random, runs, kind)), tally);
            // Four filters and the slope.
            const double degrees = runs - 5;
            std::printf("| %d | %s | %.1f %% / %.1f %% | %.1f %% / %.1f %% | %.1f %% / %.1f %% | "
                        "%.2f %% |\n",
                        runs, kind.name, percent(tally.slopeWithin1, tally.nights),
                        percent(tally.slopeWithin2, tally.nights),
                        percent(tally.offsetWithin1, tally.offsets),
                        percent(tally.offsetWithin2, tally.offsets), tWithin(1, degrees),
                        tWithin(2, degrees), percent(tally.nightsNamingARun, tally.nights));
        }
    }
    return 0;
}
