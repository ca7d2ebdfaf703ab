// Refitting without outliers: each round leaves out the readings the last fit named, as long as
// each side of its best focus keeps readings at two positions or more.

#include "fit/error.h"
#include "fit/model.h"

#include <algorithm>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace fit {

namespace {

constexpr int rounds = 3;

bool sameReading(const Reading &a, const Reading &b)
{
    return a.line == b.line && a.position == b.position && a.width == b.width && a.error == b.error;
}

/// The positions left at or below `focus`, and at or above it, once `readings` are kept.
std::pair<std::size_t, std::size_t> sidePositions(const std::vector<Reading> &readings,
                                                  double focus)
{
    std::set<double> below, above;
    for (const Reading &reading : readings) {
        if (reading.position <= focus)
            below.insert(reading.position);
        if (reading.position >= focus)
            above.insert(reading.position);
    }
    return {below.size(), above.size()};
}

/// The run's readings less the fit's outliers, each left out only while both sides keep two
/// positions or more; the ones left out go to `rejected`.
std::vector<Reading> withoutOutliers(const Run &run, const Fit &fit, std::vector<Reading> &rejected)
{
    std::vector<Reading> kept = run.readings();
    for (const Reading &outlier : fit.outliers) {
        const auto at = std::find_if(kept.begin(), kept.end(), [&](const Reading &reading) {
            return sameReading(reading, outlier);
        });
        if (at == kept.end())
            continue;
        std::vector<Reading> trial = kept;
        trial.erase(trial.begin() + (at - kept.begin()));
        const auto [below, above] = sidePositions(trial, fit.bestFocus);
        if (below >= 2 && above >= 2) {
            rejected.push_back(outlier);
            kept = std::move(trial);
        }
    }
    return kept;
}

} // namespace

Fit fitModelRejectingOutliers(Model model, const Run &run)
{
    Fit fit = fitModel(model, run);
    std::vector<Reading> rejected;
    std::optional<Run> current;
    for (int round = 0; round < rounds && !fit.outliers.empty(); ++round) {
        const std::size_t before = rejected.size();
        std::vector<Reading> kept = withoutOutliers(current ? *current : run, fit, rejected);
        if (rejected.size() == before)
            break;
        // A run or fit that the smaller run no longer allows ends the rounds with the last fit
        // that could be made, and the readings it left out.
        try {
            Run smaller(std::move(kept));
            Fit refit = fitModel(model, smaller);
            current.emplace(std::move(smaller));
            fit = std::move(refit);
        } catch (const Error &) {
            rejected.resize(before);
            break;
        }
    }
    fit.rejected = std::move(rejected);
    return fit;
}

} // namespace fit
