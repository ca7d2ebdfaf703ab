#include "solution.h"

#include "fit/fit_error.h"
#include "fit/number_text.h"
#include "fit/outlier_threshold.h"
#include "normal_equations.h"
#include "robust_sigma.h"
#include "sides.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fit {

double weightedResidual(const ModelRow &row, const Run &run, const std::vector<double> &scaled,
                        std::size_t i)
{
    return (run.widths()[i] - row.width(scaled, run.scaled(i))) * run.rootWeight(i);
}

namespace {

/// How well the curve follows the readings: the weighted sum of squared residuals and R².
struct Quality {
    double sse = 0;
    double rSquared = 0;
};

Quality qualityOf(const ModelRow &row, const Run &run, const std::vector<double> &scaled)
{
    Quality quality;
    quality.sse = static_cast<double>(
        sharedBlockSums<1>(run.size(), [&](std::size_t i, std::array<double, 1> &sum) {
            const double residual = weightedResidual(row, run, scaled, i);
            sum[0] += residual * residual;
        })[0]);
    quality.rSquared = 1 - quality.sse / run.totalSumOfSquares();
    return quality;
}

void requireFinite(const Fit &fit, std::string_view name, std::size_t parameterCount)
{
    bool finite = std::isfinite(fit.bestFocus) && std::isfinite(fit.rSquared) &&
                  (std::isfinite(fit.sigma) || fit.readings == parameterCount);
    for (const Parameter &parameter : fit.parameters)
        finite = finite && std::isfinite(parameter.value);
    if (fit.zeroCrossingDistance)
        finite = finite && std::isfinite(*fit.zeroCrossingDistance);
    if (!finite)
        throw Error("the " + std::string(name) +
                    " fit gives no finite result: the readings' values are too large or too "
                    "small for it");
}

/// A run without width errors of at most this many readings is fitted again by weights 1/ŵ² for
/// its outlier test.
constexpr std::size_t readingsRefittedAtMost = 500;
/// Beyond this many, outliers are named in one line.
constexpr std::size_t outliersNamedOneByOne = 10;

/// The readings whose externally studentised (deleted) residual lies beyond the threshold, with
/// that residual: e_i / (s_(i)·√(1 - h_i)), where h_i is the reading's leverage and s_(i) the
/// residuals' standard deviation with the reading left out; it follows Student's t with
/// N - p - 1 degrees of freedom.
struct Outliers {
    std::vector<std::pair<std::size_t, double>> readings;
    double threshold = 0;
};

/// The outlier test for a model of `p` parameters, which the sizes of its matrices are fixed
/// to.
template <int p>
void testReadings(const ModelRow &row, const Run &run, const Solution &solution,
                  const Quality &quality, const std::vector<double> *widths, Outliers &outliers)
{
    const auto n = static_cast<Eigen::Index>(run.size());
    const auto degrees = static_cast<double>(n - p - 1);
    const double squaredThreshold = outliers.threshold * outliers.threshold;
    const auto factorOf = [widths](std::size_t i) { return widths ? 1 / (*widths)[i] : 1.0; };
    Eigen::Matrix<double, p, p> inverseNormal = solution.inverseNormal;
    double sse = quality.sse;
    JacobianReader rows(solution, n, p);
    if (widths) {
        // Each row and residual in units of the fitted width there, as a fit by weights 1/ŵ²
        // would have them.
        Eigen::Matrix<double, p, p> normal = Eigen::Matrix<double, p, p>::Zero();
        sse = 0;
        for (Eigen::Index i = 0; i < n; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const Eigen::Matrix<double, p, 1> x = factorOf(at) * rows.row(i).transpose();
            const double residual = factorOf(at) * weightedResidual(row, run, solution.scaled, at);
            normal.noalias() += x * x.transpose();
            sse += residual * residual;
        }
        const Eigen::LDLT<Eigen::Matrix<double, p, p>> factor(normal);
        inverseNormal = factor.solve(Eigen::Matrix<double, p, p>::Identity());
        if (factor.info() != Eigen::Success || !inverseNormal.allFinite() || !(sse > 0))
            return;
    }
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const Eigen::Matrix<double, p, 1> x = factorOf(at) * rows.row(i).transpose();
        const double leverage = x.dot(inverseNormal * x);
        const double residual = factorOf(at) * weightedResidual(row, run, solution.scaled, at);
        const double free = 1 - leverage;
        if (!(free > 1e-12))
            continue;
        // Most readings lie well within the threshold: told so without a division or root.
        const double square = residual * residual;
        const double othersSseTimesFree = sse * free - square;
        if (othersSseTimesFree > 0 && square * degrees < squaredThreshold * othersSseTimesFree)
            continue;
        // Without the reading the others may fit exactly: that refit is degenerate, and says
        // nothing of the reading, which is then not named.
        const double othersSse = sse - square / free;
        if (!(othersSse > 1e-12 * sse))
            continue;
        const double deleted = std::abs(residual) / std::sqrt(othersSse / degrees * free);
        if (deleted > outliers.threshold)
            outliers.readings.emplace_back(at, deleted);
    }
}

/// The readings beyond the threshold; with `widths`, each residual measured in the fitted width
/// at its reading.
Outliers testedReadings(const ModelRow &row, const Run &run, const Solution &solution,
                        const Quality &quality, const std::vector<double> *widths = nullptr)
{
    Outliers outliers;
    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::Index p = solution.gradient.size();
    // Residuals at the level of rounding say nothing about any reading.
    if (n < p + 2 || !(quality.sse > 1e-24 * run.totalSumOfSquares()))
        return outliers;
    const auto degrees = static_cast<double>(n - p - 1);
    outliers.threshold = outlierThreshold(static_cast<std::size_t>(n), degrees);
    if (p == 3)
        testReadings<3>(row, run, solution, quality, widths, outliers);
    else
        testReadings<4>(row, run, solution, quality, widths, outliers);
    // Named in position order, readings at one position in file order: the order of the run,
    // which every model fits sorted by position.
    return outliers;
}

/// The fitted width at each reading, as a width error would give it: at least a thousandth of
/// the mean width, where a curve dips to zero or below.
std::vector<double> fittedWidths(const ModelRow &row, const Run &run, const Solution &solution)
{
    std::vector<double> widths(run.size());
    const double least = 1e-3 * std::abs(run.meanWidth());
    for (std::size_t i = 0; i < run.size(); ++i)
        widths[i] = std::max(row.width(solution.scaled, run.scaled(i)), least);
    return widths;
}

/// Whether the residuals of a run without width errors scatter in proportion to the fitted
/// width rather than equally: the one of the two noises under which they are the likelier.
bool scatterGrowsWithWidth(const ModelRow &row, const Run &run, const Solution &solution,
                           const std::vector<double> &widths)
{
    const auto n = static_cast<double>(run.size());
    long double equal = 0, relative = 0, logWidths = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double residual = weightedResidual(row, run, solution.scaled, i);
        equal += residual * residual;
        relative += (residual / widths[i]) * (residual / widths[i]);
        logWidths += std::log(widths[i]);
    }
    const long double equalLikelihood = -n / 2 * std::log(equal / n);
    const long double relativeLikelihood = -n / 2 * std::log(relative / n) - logWidths;
    return relativeLikelihood > equalLikelihood;
}

/// The outlier test. On a run without width errors whose residuals grow with the width, as
/// star widths' do, the readings are tested as by a fit with weights 1 / ŵ² of the fitted
/// widths ŵ: unweighted, a wing of wide stars would name its readings outliers against the
/// narrow bottom's scatter.
Outliers outliersOf(const ModelRow &row, const Run &run, const Solution &solution,
                    const Quality &quality)
{
    if (run.weighted() || !(quality.sse > 1e-24 * run.totalSumOfSquares()))
        return testedReadings(row, run, solution, quality);
    const std::vector<double> widths = fittedWidths(row, run, solution);
    if (!scatterGrowsWithWidth(row, run, solution, widths))
        return testedReadings(row, run, solution, quality);
    // On a long run the fit by those weights moves each residual by a small share of its noise,
    // and a second fit would cost as much as the first: the residuals as fitted are measured in
    // the fitted widths.
    if (run.size() > readingsRefittedAtMost)
        return testedReadings(row, run, solution, quality, &widths);
    Readings scaled;
    scaled.reserve(run.size(), true);
    for (std::size_t i = 0; i < run.size(); ++i) {
        Reading reading = run.reading(i);
        reading.error = widths[i];
        scaled.push_back(reading);
    }
    // A refit the weights do not allow leaves the test to the fit as made.
    try {
        const Run weighted(std::move(scaled));
        const Solution refit = row.fit(weighted);
        return testedReadings(row, weighted, refit, qualityOf(row, weighted, refit.scaled));
    } catch (const Error &) {
        return testedReadings(row, run, solution, quality);
    }
}

/// The fit's own warnings: no residual left, R² below 0.9, outlying readings.
std::vector<Note> qualityWarnings(std::string_view modelName, const Run &run,
                                  const Quality &quality, const Outliers &outliers,
                                  std::size_t parameterCount)
{
    const std::string name(modelName);
    std::vector<Note> warnings;
    if (run.size() == parameterCount)
        warnings.push_back({std::to_string(run.size()) + " readings for the " +
                            std::to_string(parameterCount) + " parameters of the " + name +
                            " model leave no residual: its sigma is unknown"});
    if (quality.rSquared < 0.9)
        warnings.push_back({"R² is " + fixedText(quality.rSquared, 4) + ", below 0.9: the " + name +
                            " model does not describe these readings well"});
    const std::string threshold = "beyond the 1 % outlier threshold of " +
                                  fixedText(outliers.threshold, 2) + " for " +
                                  std::to_string(run.size()) + " readings";
    if (outliers.readings.size() > outliersNamedOneByOne) {
        std::string lines;
        for (std::size_t k = 0; k < 5; ++k)
            lines +=
                (k == 0 ? "" : ", ") + std::to_string(run.reading(outliers.readings[k].first).line);
        warnings.push_back({std::to_string(outliers.readings.size()) +
                            " readings lie off the fitted " + name + ", their deleted residuals " +
                            threshold + ": lines " + lines + " and " +
                            std::to_string(outliers.readings.size() - 5) + " more; check them"});
        return warnings;
    }
    for (const auto &[index, deleted] : outliers.readings) {
        const Reading &reading = run.reading(index);
        warnings.push_back({"the width " + significantText(reading.width) + " at position " +
                                significantText(reading.position) + " lies off the fitted " + name +
                                ": its deleted residual is " + fixedText(deleted, 1) +
                                " standard errors, " + threshold + "; check that reading",
                            reading.line});
    }
    return warnings;
}

/// The warning for a best focus that the readings do not hold from both sides: outside the run,
/// or inside it with readings at fewer than two positions beyond it on a side, where the curve
/// may turn anywhere past the last of them. Nothing for one held from both sides.
std::optional<Note> extrapolation(std::string_view modelName, const Run &run, double bestFocus,
                                  double bestFocusScaled)
{
    const double lowest = run.lowestPosition();
    const double highest = run.highestPosition();
    const std::string tail =
        ": the " + std::string(modelName) + " fit extrapolates; take readings past it";
    if (bestFocus < lowest || bestFocus > highest)
        return Note{"best focus " + significantText(bestFocus) + " lies outside the run, " +
                    (bestFocus < lowest
                         ? "below its lowest position, " + significantText(lowest)
                         : "above its highest position, " + significantText(highest)) +
                    tail};
    const PositionsBeyond beyond = positionsBeyond(run, bestFocusScaled);
    const auto few = [&](std::size_t count, const char *side, const char *reach, double outermost) {
        if (count == 0)
            return Note{"best focus " + significantText(bestFocus) + " lies at the run's " +
                        (outermost == lowest ? "lowest" : "highest") + " position" + tail};
        return Note{"best focus " + significantText(bestFocus) + " has readings at only " +
                    positionCount(count) + " " + side + " it, " + reach + " " +
                    significantText(outermost) + tail};
    };
    if (beyond.below < positionsHoldingASide)
        return few(beyond.below, "below", "down to", lowest);
    if (beyond.above < positionsHoldingASide)
        return few(beyond.above, "above", "up to", highest);
    return std::nullopt;
}

} // namespace

Fit finishFit(const ModelRow &row, const Run &run, Solution solution)
{
    const Quality quality = qualityOf(row, run, solution.scaled);
    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());

    Fit fit;
    fit.model = row.model;
    fit.readings = run.size();
    fit.weighted = run.weighted();
    fit.bestFocus = run.centre() + run.halfSpan() * solution.bestFocusScaled;
    const Uncertainty uncertainty = uncertaintyOf(row, run, solution, quality.sse);
    fit.sigma = uncertainty.sigma;
    fit.interval95Low = fit.bestFocus - uncertainty.below;
    fit.interval95High = fit.bestFocus + uncertainty.above;
    fit.sse = quality.sse;
    fit.rSquared = quality.rSquared;
    for (std::size_t i = 0; i < row.parameterNames.size(); ++i)
        fit.parameters.push_back({std::string(row.parameterNames[i]), solution.parameters[i]});
    fit.scaled = {run.centre(), run.halfSpan(), solution.scaled};
    fit.zeroCrossingDistance = solution.zeroCrossingDistance;
    fit.fallingReadings = solution.fallingReadings;
    requireFinite(fit, row.name, parameterCount);
    fit.warnings = run.warnings();
    fit.warnings.insert(fit.warnings.end(), solution.warnings.begin(), solution.warnings.end());
    if (const std::optional<Note> note =
            extrapolation(row.name, run, fit.bestFocus, solution.bestFocusScaled)) {
        fit.extrapolated = true;
        fit.warnings.push_back(*note);
    }
    const Outliers outliers = outliersOf(row, run, solution, quality);
    for (const auto &outlier : outliers.readings)
        fit.outliers.push_back(run.reading(outlier.first));
    const std::vector<Note> own = qualityWarnings(row.name, run, quality, outliers, parameterCount);
    fit.warnings.insert(fit.warnings.end(), own.begin(), own.end());
    return fit;
}

} // namespace fit
