#pragma once

#include "fit/model.h"
#include "fit/run.h"

#include <Eigen/Dense>

#include <optional>
#include <vector>

namespace fit {

/// What a model's own fitting hands on, in the scaled positions of Run::scaled: the rest of a
/// Fit (residuals, R², sigma, the common warnings) is worked out the same way for every model.
struct Solution {
    double bestFocusScaled = 0;
    /// The gradient of bestFocusScaled with respect to the scaled parameters, for the delta
    /// method.
    Eigen::VectorXd gradient;
    /// (JᵀWJ)⁻¹ of the scaled parameters.
    Eigen::MatrixXd inverseNormal;
    /// The fitted widths at the run's readings, in position order.
    Eigen::VectorXd predicted;
    std::vector<Parameter> parameters;
    /// The parameters in the scaled positions, before they are converted to position units.
    std::vector<double> scaledParameters;
    std::optional<double> uncertainty;
    std::optional<std::size_t> fallingReadings;
    std::vector<Note> warnings;
};

/// Completes the fit: SSE and R² from the residuals, sigma as s²·gᵀ(JᵀWJ)⁻¹g carried back to
/// position units, and the warnings about R² and outlying readings.
Fit finishFit(Model model, const Run &run, Solution solution);

/// The readings' widths, in position order.
Eigen::Map<const Eigen::VectorXd> widthsOf(const Run &run);
/// √weight of each reading, in position order: a least-squares row times it is weighted.
Eigen::Map<const Eigen::VectorXd> rootWeightsOf(const Run &run);

} // namespace fit
