/*
 * Turns what a model's own solver found into a complete Fit. finishFit evaluates the curve at the
 * readings once, and those residuals then feed R², sigma and the outlier warnings, so the three
 * agree. The solver works in scaled positions; the run's centre and half span carry best focus and
 * sigma back to position units. A result that is not finite throws before the fit's own warnings
 * are written.
 */
#include "solution.h"

#include "fit/error.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fit {

namespace {

/// How well the curve follows the readings: the weighted residuals, their sum of squares and R².
struct Quality {
    // Entry i belongs to run.readings()[i]; qualityWarnings relies on that shared order to name
    // the reading.
    Eigen::VectorXd weightedResiduals;
    double sse = 0;
    double rSquared = 0;
};

Quality qualityOf(const ModelRow &row, const Run &run, const std::vector<double> &scaled)
{
    const auto n = static_cast<Eigen::Index>(run.size());
    Quality quality;
    quality.weightedResiduals.resize(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto reading = static_cast<std::size_t>(i);
        const double predicted = row.width(scaled, run.scaled(reading));
        quality.weightedResiduals[i] =
            (run.widths()[reading] - predicted) * run.rootWeights()[reading];
    }
    // The root weights make this the weighted sum: a difference of 2 at weight 4 is stored as 4
    // and adds 16, which is 4·2².
    quality.sse = quality.weightedResiduals.squaredNorm();
    // Negative when SSE exceeds the total; a total of 0 gives NaN or an infinity, which
    // requireFinite turns into an error.
    quality.rSquared = 1 - quality.sse / run.totalSumOfSquares();
    return quality;
}

/// The standard error of best focus, s·√(gᵀ(JᵀWJ)⁻¹g) in position units; NaN when no residual
/// is left to estimate s from.
double sigmaOf(const Run &run, const Solution &solution, double sse)
{
    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());
    // Also protects the unsigned subtraction below: 3 readings for 4 parameters would wrap round
    // to a huge divisor.
    if (run.size() <= parameterCount)
        return std::nan("");
    // The gradient must follow the parameter order of inverseNormal. For a gradient of (0, 0, 1)
    // this is just the last diagonal element. A NaN passes through std::max below and reaches
    // sigma.
    const double spread = solution.gradient.dot(solution.inverseNormal * solution.gradient);
    const double s2 = sse / static_cast<double>(run.size() - parameterCount);
    // gᵀCg of a covariance is never negative; rounding may make it a hair below zero.
    return run.halfSpan() * std::sqrt(s2 * std::max(spread, 0.0));
}

void requireFinite(const Fit &fit, std::string_view name, std::size_t parameterCount)
{
    // A NaN sigma is accepted only when readings and parameters are equal in number; with fewer
    // readings it throws.
    bool finite = std::isfinite(fit.bestFocus) && std::isfinite(fit.rSquared) &&
                  (std::isfinite(fit.sigma) || fit.readings == parameterCount);
    for (const Parameter &parameter : fit.parameters)
        finite = finite && std::isfinite(parameter.value);
    if (fit.uncertainty)
        finite = finite && std::isfinite(*fit.uncertainty);
    if (!finite)
        throw Error("the " + std::string(name) +
                    " fit gives no finite result: the readings' values are too large or too "
                    "small for it");
}

/// The fit's own warnings: no residual left, R² below 0.9, readings far off the curve.
std::vector<Note> qualityWarnings(std::string_view modelName, const Run &run,
                                  const Quality &quality, std::size_t parameterCount)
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
    // Divides by the number of readings, not by the degrees of freedom as sigmaOf does. No
    // residual can then exceed √n times the RMS, so, rounding aside, the warning below needs at
    // least 10 readings.
    const double rms = std::sqrt(quality.sse / static_cast<double>(run.size()));
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double residual = std::abs(quality.weightedResiduals[static_cast<Eigen::Index>(i)]);
        if (rms > 0 && residual > 3 * rms) {
            const Reading &reading = run.readings()[i];
            warnings.push_back(
                {"the width " + numberText(reading.width) + " at position " +
                     numberText(reading.position) + " lies " + fixedText(residual / rms, 1) +
                     " times the RMS residual from the fitted " + name + "; check that reading",
                 reading.line});
        }
    }
    return warnings;
}

} // namespace

Eigen::Map<const Eigen::VectorXd> widthsOf(const Run &run)
{
    // The map owns nothing: it is valid only while the storage behind widths() stays in place.
    return {run.widths().data(), static_cast<Eigen::Index>(run.size())};
}

Eigen::Map<const Eigen::VectorXd> rootWeightsOf(const Run &run)
{
    return {run.rootWeights().data(), static_cast<Eigen::Index>(run.size())};
}

Fit finishFit(const ModelRow &row, const Run &run, Solution solution)
{
    const Quality quality = qualityOf(row, run, solution.scaled);
    // Taken from the gradient, so its length must equal the number of fitted parameters: it sets
    // the degrees of freedom.
    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());

    Fit fit;
    fit.model = row.model;
    fit.readings = run.size();
    fit.weighted = run.weighted();
    // With centre 5000 and half span 200, a scaled focus of 0.25 becomes 5050. Sigma takes the
    // half span alone, because an error does not shift with the origin.
    fit.bestFocus = run.centre() + run.halfSpan() * solution.bestFocusScaled;
    fit.sigma = sigmaOf(run, solution, quality.sse);
    fit.rSquared = quality.rSquared;
    // Names and values are paired by index, so the solver must supply at least as many parameters
    // as the row has names, in the same order.
    for (std::size_t i = 0; i < row.parameterNames.size(); ++i)
        fit.parameters.push_back({std::string(row.parameterNames[i]), solution.parameters[i]});
    fit.scaled = {run.centre(), run.halfSpan(), solution.scaled};
    fit.uncertainty = solution.uncertainty;
    fit.fallingReadings = solution.fallingReadings;
    requireFinite(fit, row.name, parameterCount);

    fit.warnings = run.warnings();
    fit.warnings.insert(fit.warnings.end(), solution.warnings.begin(), solution.warnings.end());
    const std::vector<Note> own = qualityWarnings(row.name, run, quality, parameterCount);
    fit.warnings.insert(fit.warnings.end(), own.begin(), own.end());
    return fit;
}

} // namespace fit
