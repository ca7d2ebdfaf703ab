// Refitting without outliers: each round leaves out the readings the last fit named, as long as
// each side of its best focus keeps readings at two positions or more.

#include "fit/fit_error.h"
#include "fit/model.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace fit {

namespace {

constexpr int rounds = 3;

bool sameReading(const Reading &a, const Reading &b)
{
    return a.line == b.line && a.position == b.position && a.width == b.width && a.error == b.error;
}

/// The run's readings less the fit's outliers, each left out only while both sides keep two
/// positions or more; the ones left out go to `rejected`. The readings and the outliers are both
/// in position order: each outlier is found among the readings at its position, and the
/// positions on each side are counted once and then kept count of, so that a round costs one
/// pass over the run and one copy of what it keeps.
Readings withoutOutliers(const Run &run, const Fit &fit, std::vector<Reading> &rejected)
{
    const Readings &readings = run.readings();
    const std::vector<double> &positions = readings.positions();
    const double focus = fit.bestFocus;
    std::size_t below = 0, above = 0;
    for (std::size_t i = 0; i < positions.size(); ++i)
        if (i == 0 || positions[i] != positions[i - 1]) {
            below += positions[i] <= focus;
            above += positions[i] >= focus;
        }
    std::vector<bool> leftOut(readings.size());
    // The readings still kept at the position of the outliers in hand, whose first reading is
    // keptFirst: the outliers at one position come one after another.
    std::size_t keptFirst = readings.size(), keptHere = 0;
    std::size_t leftOutCount = 0;
    for (const Reading &outlier : fit.outliers) {
        const auto [from, to] =
            std::equal_range(positions.begin(), positions.end(), outlier.position);
        const auto first = static_cast<std::size_t>(from - positions.begin());
        const auto end = static_cast<std::size_t>(to - positions.begin());
        std::size_t at = first;
        while (at < end && (leftOut[at] || !sameReading(readings[at], outlier)))
            ++at;
        if (at == end)
            continue;
        if (first != keptFirst) {
            keptFirst = first;
            keptHere = end - first;
        }
        const bool lastThere = keptHere == 1;
        const std::size_t belowAfter = below - (lastThere && outlier.position <= focus);
        const std::size_t aboveAfter = above - (lastThere && outlier.position >= focus);
        if (belowAfter >= 2 && aboveAfter >= 2) {
            leftOut[at] = true;
            ++leftOutCount;
            --keptHere;
            below = belowAfter;
            above = aboveAfter;
            rejected.push_back(outlier);
        }
    }
    Readings kept;
    kept.reserve(readings.size() - leftOutCount, readings.hasErrors());
    for (std::size_t i = 0; i < readings.size(); ++i)
        if (!leftOut[i])
            kept.push_back(readings[i]);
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
        Readings kept = withoutOutliers(current ? *current : run, fit, rejected);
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
