#include "solution.h"

#include "fit/error.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fit {

Eigen::Map<const Eigen::VectorXd> widthsOf(const Run &run)
{
    return {run.widths().data(), static_cast<Eigen::Index>(run.size())};
}

Eigen::Map<const Eigen::VectorXd> rootWeightsOf(const Run &run)
{
    return {run.rootWeights().data(), static_cast<Eigen::Index>(run.size())};
}

Fit finishFit(Model model, const Run &run, Solution solution)
{
    const std::string name(modelName(model));
    const auto widths = widthsOf(run);
    const Eigen::VectorXd weighted = (widths - solution.predicted).cwiseProduct(rootWeightsOf(run));
    const double sse = weighted.squaredNorm();
    double weightSum = 0;
    double weightedWidthSum = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        weightSum += run.weight(i);
        weightedWidthSum += run.weight(i) * run.readings()[i].width;
    }
    const double meanWidth = weightedWidthSum / weightSum;
    double sst = 0;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double deviation = run.readings()[i].width - meanWidth;
        sst += run.weight(i) * deviation * deviation;
    }

    Fit fit;
    fit.model = model;
    fit.readings = run.size();
    fit.weighted = run.weighted();
    fit.bestFocus = run.centre() + run.halfSpan() * solution.bestFocusScaled;
    fit.rSquared = 1 - sse / sst;
    fit.parameters = std::move(solution.parameters);
    fit.scaled = {run.centre(), run.halfSpan(), std::move(solution.scaledParameters)};
    fit.uncertainty = solution.uncertainty;
    fit.fallingReadings = solution.fallingReadings;

    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());
    const double spread = solution.gradient.dot(solution.inverseNormal * solution.gradient);
    if (run.size() > parameterCount) {
        const double s2 = sse / static_cast<double>(run.size() - parameterCount);
        // gᵀCg of a covariance is never negative; rounding may make it a hair below zero.
        fit.sigma = run.halfSpan() * std::sqrt(s2 * std::max(spread, 0.0));
    } else {
        fit.sigma = std::nan("");
    }

    bool finite = std::isfinite(fit.bestFocus) && std::isfinite(fit.rSquared) &&
                  (std::isfinite(fit.sigma) || run.size() == parameterCount);
    for (const Parameter &parameter : fit.parameters)
        finite = finite && std::isfinite(parameter.value);
    if (fit.uncertainty)
        finite = finite && std::isfinite(*fit.uncertainty);
    if (!finite)
        throw Error("the " + name +
                    " fit gives no finite result: the readings' values are too large or too "
                    "small for it");

    fit.warnings = run.warnings();
    fit.warnings.insert(fit.warnings.end(), solution.warnings.begin(), solution.warnings.end());
    if (run.size() == parameterCount)
        fit.warnings.push_back({std::to_string(run.size()) + " readings for the " +
                                std::to_string(parameterCount) + " parameters of the " + name +
                                " model leave no residual: its sigma is unknown"});
    if (fit.rSquared < 0.9)
        fit.warnings.push_back({"R² is " + fixedText(fit.rSquared, 4) + ", below 0.9: the " + name +
                                " model does not describe these readings well"});
    const double rms = std::sqrt(sse / static_cast<double>(run.size()));
    for (std::size_t i = 0; i < run.size(); ++i) {
        const double residual = std::abs(weighted[static_cast<Eigen::Index>(i)]);
        if (rms > 0 && residual > 3 * rms) {
            const Reading &reading = run.readings()[i];
            fit.warnings.push_back(
                {"the width " + numberText(reading.width) + " at position " +
                     numberText(reading.position) + " lies " + fixedText(residual / rms, 1) +
                     " times the RMS residual from the fitted " + name + "; check that reading",
                 reading.line});
        }
    }
    return fit;
}

} // namespace fit
