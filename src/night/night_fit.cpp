#include "night/night_fit.h"

#include "fit/number_text.h"
#include "focus_line.h"
#include "night/night_error.h"
#include "outlying_runs.h"
#include "possible_temperature.h"
#include "run_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace night {
namespace {

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

/// The runs the fit works on, as points, with the run each one is.
struct Points {
    std::vector<FocusPoint> points;
    std::vector<std::size_t> runs;
    /// The filters' names; a point's filter is an index into it.
    std::vector<std::string> filters;
};

Points pointsOf(const std::vector<RunResult> &runs, const std::vector<std::size_t> &chosen,
                const RunWeights &weights)
{
    Points points;
    std::map<std::string, std::size_t> filterIndex;
    for (const std::size_t run : chosen)
        filterIndex.emplace(runs[run].filter, 0);
    for (auto &[name, index] : filterIndex) {
        index = points.filters.size();
        points.filters.push_back(name);
    }
    for (const std::size_t run : chosen) {
        points.points.push_back({filterIndex.at(runs[run].filter),
                                 runs[run].temperature.value_or(0), runs[run].bestFocus,
                                 weights.sigmas[run]});
        points.runs.push_back(run);
    }
    return points;
}

/// "5 to 5.0000000000001", or "5" for two that are equal.
std::string rangeText(double low, double high)
{
    return low == high ? fit::numberText(low)
                       : fit::numberText(low) + " to " + fit::numberText(high);
}

/// Why the runs with a temperature give no temperature coefficient; "" when they give one.
std::string coefficientRefusal(const std::vector<FocusPoint> &withTemperature, double resolution)
{
    const char *const twoNeeded = ": the temperature coefficient needs runs at two temperatures "
                                  "or more";
    if (withTemperature.empty())
        return std::string("no run has a temperature") + twoNeeded;
    const double first = withTemperature.front().temperature;
    if (std::all_of(withTemperature.begin(), withTemperature.end(),
                    [&](const FocusPoint &point) { return point.temperature == first; }))
        return "every run with a temperature is at " + fit::numberText(first) + " °C" + twoNeeded;
    const auto [coldest, warmest] = std::minmax_element(
        withTemperature.begin(), withTemperature.end(),
        [](const FocusPoint &a, const FocusPoint &b) { return a.temperature < b.temperature; });
    if (!temperaturesApart(coldest->temperature, warmest->temperature, resolution))
        return "the runs' temperatures (" + rangeText(coldest->temperature, warmest->temperature) +
               " °C) lie too close together to tell apart" + twoNeeded;
    if (!temperatureVariesWithinAFilter(withTemperature, resolution))
        return "no filter has runs at two temperatures: the temperature coefficient cannot be "
               "told apart from the filter offsets";
    return "";
}

std::vector<std::size_t> filterCounts(const std::vector<FocusPoint> &points, std::size_t filters)
{
    std::vector<std::size_t> counts(filters, 0);
    for (const FocusPoint &point : points)
        ++counts[point.filter];
    return counts;
}

/// Whether `points` can be fitted at all: a point in every filter, and with a slope
/// temperatures that vary within a filter by more than `resolution`.
bool fittable(const std::vector<FocusPoint> &points, std::size_t filters, bool withSlope,
              double resolution)
{
    const std::vector<std::size_t> counts = filterCounts(points, filters);
    return std::find(counts.begin(), counts.end(), 0) == counts.end() &&
           (!withSlope || temperatureVariesWithinAFilter(points, resolution));
}

/// Why the line cannot be fitted to points that fix every parameter: their temperatures are
/// apart, so it is the weights the fit cannot resolve.
std::string unweighableSigmas(const std::vector<FocusPoint> &points)
{
    const auto [least, most] = std::minmax_element(
        points.begin(), points.end(),
        [](const FocusPoint &a, const FocusPoint &b) { return a.sigma < b.sigma; });
    return "the runs' sigmas (" + rangeText(least->sigma, most->sigma) +
           " steps) lie beyond what the fit can weigh: their weights, 1/sigma², outrun double "
           "precision";
}

std::size_t chosenReference(const Points &points, const std::vector<std::size_t> &counts,
                            const std::optional<std::string> &reference)
{
    if (!reference)
        // The most runs; max_element keeps the first of equals, and the filters are by name.
        return static_cast<std::size_t>(std::max_element(counts.begin(), counts.end()) -
                                        counts.begin());
    const auto named = std::find(points.filters.begin(), points.filters.end(), *reference);
    if (named != points.filters.end())
        return static_cast<std::size_t>(named - points.filters.begin());
    std::string names;
    for (const std::string &filter : points.filters)
        names += (names.empty() ? "'" : ", '") + filter + "'";
    throw Error("no run of the filter '" + *reference +
                "' is in the fit: choose the reference filter from " + names);
}

double rSquared(const FocusLine &line, const std::vector<FocusPoint> &points, std::size_t filters)
{
    std::vector<double> weightSums(filters, 0), sums(filters, 0);
    for (const FocusPoint &point : points) {
        const double weight = 1 / (point.sigma * point.sigma);
        weightSums[point.filter] += weight;
        sums[point.filter] += weight * point.focus;
    }
    double total = 0;
    for (const FocusPoint &point : points) {
        const double off =
            (point.focus - sums[point.filter] / weightSums[point.filter]) / point.sigma;
        total += off * off;
    }
    // Runs that all sit on their filters' means leave nothing to explain, and the line
    // (with a slope of 0) meets every one of them.
    return total > 0 ? 1 - line.chiSquare() / total : 1;
}

/// Refuses a night without runs, or with a best focus or a temperature that is no number.
void checkRuns(const std::vector<RunResult> &runs)
{
    if (runs.empty())
        throw Error("there is no run to fit: the night needs at least one run with a best focus");
    for (const RunResult &run : runs) {
        if (!std::isfinite(run.bestFocus))
            throw Error("a run's best focus is not a finite number");
        if (run.temperature && !std::isfinite(*run.temperature))
            throw Error("a run's temperature is not a finite number");
        if (run.temperature && !isPossibleTemperature(*run.temperature))
            throw Error("a run's temperature is " + impossibleTemperatureText(*run.temperature));
    }
}

/// The runs fitted: those with a temperature when they give a temperature coefficient, else
/// every run. Sets night.refusal and night.withoutTemperature, and `resolution` to the least
/// difference of temperatures the fit tells apart.
std::vector<std::size_t> fittedRuns(const std::vector<RunResult> &runs, const RunWeights &weights,
                                    NightFit &night, double &resolution)
{
    std::vector<std::size_t> withTemperature, everyRun;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        everyRun.push_back(i);
        if (runs[i].temperature)
            withTemperature.push_back(i);
        else
            night.withoutTemperature.push_back(i);
    }
    const std::vector<FocusPoint> temperatures = pointsOf(runs, withTemperature, weights).points;
    resolution = temperatureResolution(temperatures);
    night.refusal = coefficientRefusal(temperatures, resolution);
    if (night.refusal.empty())
        return withTemperature;
    // Without a coefficient the temperature plays no part, and every run counts.
    night.withoutTemperature.clear();
    return everyRun;
}

/// The points without the outlying runs when those left can still be fitted, else all of them.
/// Sets night.outliers and night.outliersLeftOut.
std::vector<FocusPoint> withoutOutliers(const Points &all, bool withSlope, bool weighted,
                                        double resolution, NightFit &night)
{
    night.outliers =
        outlyingPoints(all.points, all.filters.size(), withSlope, weighted, resolution);
    for (OutlyingRun &outlier : night.outliers)
        outlier.run = all.runs[outlier.run];
    std::vector<FocusPoint> kept;
    for (std::size_t i = 0; i < all.points.size(); ++i)
        if (std::none_of(night.outliers.begin(), night.outliers.end(),
                         [&](const OutlyingRun &outlier) { return outlier.run == all.runs[i]; }))
            kept.push_back(all.points[i]);
    night.outliersLeftOut =
        !night.outliers.empty() && fittable(kept, all.filters.size(), withSlope, resolution);
    if (!night.outliersLeftOut)
        kept = all.points;
    return kept;
}

/// The line through `kept`, about their mean temperature, with what the night gives of it: its
/// scale and degrees of freedom, and with a slope the temperature coefficient and R².
FocusLine fittedLine(const std::vector<FocusPoint> &kept, std::size_t filters, bool withSlope,
                     bool weighted, NightFit &night)
{
    night.referenceTemperature = withSlope ? meanTemperature(kept) : nan;
    const std::optional<FocusLine> line =
        FocusLine::fit(kept, filters, withSlope, weighted, night.referenceTemperature);
    if (!line)
        throw Error(unweighableSigmas(kept));
    night.scale = line->scale();
    night.degreesOfFreedom = line->degreesOfFreedom();
    if (withSlope) {
        night.temperatureCoefficient = Estimate{line->slope(), std::sqrt(line->slopeVariance())};
        night.rSquared = rSquared(*line, kept, filters);
    } else {
        night.rSquared = nan;
    }
    return *line;
}

/// Each filter's focus on the line, and its offset from the focus of the filter `reference`.
std::vector<FilterFocus> filterFocuses(const FocusLine &line,
                                       const std::vector<std::string> &filters,
                                       const std::vector<std::size_t> &counts,
                                       std::size_t reference)
{
    std::vector<FilterFocus> focuses;
    for (std::size_t f = 0; f < filters.size(); ++f) {
        FilterFocus filter;
        filter.filter = filters[f];
        filter.runs = counts[f];
        filter.focus = {line.intercept(f), std::sqrt(line.interceptCovariance(f, f))};
        const double offsetVariance = line.interceptCovariance(f, f) +
                                      line.interceptCovariance(reference, reference) -
                                      2 * line.interceptCovariance(f, reference);
        filter.offset = f == reference
                            ? Estimate{0, 0}
                            : Estimate{line.intercept(f) - line.intercept(reference),
                                       // Rounding may take a variance of 0 just below.
                                       offsetVariance < 0 ? 0 : std::sqrt(offsetVariance)};
        focuses.push_back(filter);
    }
    return focuses;
}

} // namespace

NightFit fitNight(const std::vector<RunResult> &runs, const std::optional<std::string> &reference)
{
    checkRuns(runs);
    NightFit night;
    const RunWeights weights = runWeights(runs);
    night.weighted = weights.weighted;
    night.assumedSigma = weights.assumed;
    night.assumedSigmaRuns = weights.assumedRuns;

    double resolution = 0;
    const Points all = pointsOf(runs, fittedRuns(runs, weights, night, resolution), weights);
    const bool withSlope = night.refusal.empty();
    const std::size_t filters = all.filters.size();
    const std::vector<FocusPoint> kept =
        withoutOutliers(all, withSlope, weights.weighted, resolution, night);
    const FocusLine line = fittedLine(kept, filters, withSlope, weights.weighted, night);

    const std::vector<std::size_t> counts = filterCounts(kept, filters);
    const std::size_t referenceIndex = chosenReference(all, counts, reference);
    night.referenceFilter = all.filters[referenceIndex];
    night.filters = filterFocuses(line, all.filters, counts, referenceIndex);
    return night;
}

} // namespace night
