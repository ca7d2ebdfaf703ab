// A point left out of a linear least-squares fit moves it by a rank-one update, so the line of
// all the other points is known from the fit of them all: with h the point's leverage and e its
// residual, the others' line misses it by e / (1 − h), their χ² is χ² − (e/σ)² / (1 − h), and
// the variance of their line at the point is σ²·h / (1 − h) in units of their scale.

#include "outlying_runs.h"

#include "fit/outlier_threshold.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>

namespace night {
namespace {

/// A filter's coldest and warmest points and the next of each, by index into the points, to
/// tell whether its temperatures still vary without any one of them.
struct TemperatureRange {
    std::size_t points = 0;
    std::size_t coldest = 0, nextColdest = 0, warmest = 0, nextWarmest = 0;
};

/// Which points the others cannot judge: the only one of its filter, or with a slope the one
/// without which no filter's temperatures vary.
class Judgeable {
public:
    Judgeable(const std::vector<FocusPoint> &points, std::size_t filters, bool withSlope,
              double tolerance)
        : points_(points), ranges_(filters), withSlope_(withSlope), tolerance_(tolerance)
    {
        for (std::size_t i = 0; i < points.size(); ++i)
            add(i);
        for (std::size_t f = 0; f < filters; ++f)
            varying_ += varies(ranges_[f], std::nullopt);
    }

    bool operator()(std::size_t i) const
    {
        const TemperatureRange &range = ranges_[points_[i].filter];
        if (range.points < 2)
            return false;
        return !withSlope_ || varying_ - varies(range, std::nullopt) + varies(range, i) > 0;
    }

private:
    double temperature(std::size_t i) const { return points_[i].temperature; }

    void add(std::size_t i)
    {
        TemperatureRange &range = ranges_[points_[i].filter];
        if (range.points++ == 0) {
            range.coldest = range.nextColdest = range.warmest = range.nextWarmest = i;
            return;
        }
        if (range.points == 2 || temperature(i) < temperature(range.nextColdest))
            range.nextColdest = i;
        if (temperature(range.nextColdest) < temperature(range.coldest))
            std::swap(range.nextColdest, range.coldest);
        if (range.points == 2 || temperature(i) > temperature(range.nextWarmest))
            range.nextWarmest = i;
        if (temperature(range.nextWarmest) > temperature(range.warmest))
            std::swap(range.nextWarmest, range.warmest);
    }

    /// Whether the filter's temperatures vary, without the point `without` if one is given.
    int varies(const TemperatureRange &range, std::optional<std::size_t> without) const
    {
        const std::size_t coldest = without == range.coldest ? range.nextColdest : range.coldest;
        const std::size_t warmest = without == range.warmest ? range.nextWarmest : range.warmest;
        return temperaturesApart(temperature(coldest), temperature(warmest), tolerance_) ? 1 : 0;
    }

    const std::vector<FocusPoint> &points_;
    std::vector<TemperatureRange> ranges_;
    bool withSlope_;
    double tolerance_;
    int varying_ = 0;
};

/// The point at `left` measured against the line fitted to every other point, as {deviation,
/// sigma}; nothing when they do not fix it.
std::optional<std::pair<double, double>> againstOthers(const std::vector<FocusPoint> &points,
                                                       std::size_t left, std::size_t filters,
                                                       bool withSlope, bool weighted)
{
    std::vector<FocusPoint> others = points;
    others.erase(others.begin() + static_cast<std::ptrdiff_t>(left));
    const std::optional<FocusLine> line = FocusLine::fit(others, filters, withSlope, weighted,
                                                         withSlope ? meanTemperature(others) : 0);
    if (!line)
        return std::nullopt;
    const FocusPoint &point = points[left];
    return std::pair{point.focus - line->focusAt(point.filter, point.temperature),
                     std::sqrt(line->scale() * line->scale() * point.sigma * point.sigma +
                               line->focusVarianceAt(point.filter, point.temperature))};
}

} // namespace

std::vector<OutlyingRun> outlyingPoints(const std::vector<FocusPoint> &points, std::size_t filters,
                                        bool withSlope, bool weighted, double temperatureTolerance)
{
    std::vector<OutlyingRun> outliers;
    const std::optional<FocusLine> line = FocusLine::fit(points, filters, withSlope, weighted,
                                                         withSlope ? meanTemperature(points) : 0);
    // The others' scale needs a degree of freedom of its own for the t quantile.
    if (!line || line->degreesOfFreedom() < 2)
        return outliers;
    // Rounding of the focus values alone moves a run this far: an unweighted fit of runs exactly
    // on a line has a scale of 0, and a deviation below this is no measurement.
    double largest = 0;
    for (const FocusPoint &point : points)
        largest = std::max(largest, std::abs(point.focus));
    const double resolution = 64 * std::numeric_limits<double>::epsilon() * largest;

    const Judgeable judgeable(points, filters, withSlope, temperatureTolerance);
    const auto othersDegrees = static_cast<double>(line->degreesOfFreedom() - 1);
    const double threshold = fit::outlierThreshold(points.size(), othersDegrees);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!judgeable(i))
            continue;
        const FocusPoint &point = points[i];
        const double free = 1 - line->leverage(point);
        // The others do not fix every parameter: the point alone holds one of them.
        if (!(free > 1e-12))
            continue;
        const double residual = point.focus - line->focusAt(point.filter, point.temperature);
        const double weightedResidual = residual / point.sigma;
        double deviation = residual / free;
        const double othersChiSquare =
            std::max(line->chiSquare() - weightedResidual * weightedResidual / free, 0.0);
        double scale = std::sqrt(othersChiSquare / othersDegrees);
        if (weighted)
            scale = std::max(1.0, scale);
        double sigma = scale * point.sigma / std::sqrt(free);
        // A run that holds nearly all of χ² leaves the others on their line to rounding, and the
        // difference above has lost its digits to cancellation: a run that might be judged on so
        // small a scale is measured against the others' own fit.
        if (othersChiSquare < 1e-6 * line->chiSquare() &&
            std::abs(deviation) > threshold * resolution) {
            const auto measured = againstOthers(points, i, filters, withSlope, weighted);
            if (!measured)
                continue;
            std::tie(deviation, sigma) = *measured;
        }
        if (std::isfinite(sigma) && std::abs(deviation) > threshold * std::max(sigma, resolution))
            outliers.push_back({i, deviation, sigma});
    }
    return outliers;
}

} // namespace night
