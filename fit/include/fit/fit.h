#pragma once

#include "fit/reading.h"
#include "fit/scaled_curve.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace fit {

/// The curves a run can be fitted with; fit/model.h describes each.
enum class Model { v, trend, hyperbola, parabola };

/// One fitted parameter, in the units of the readings.
struct Parameter {
    std::string name;
    double value = 0;
};

/// The result of fitting one model to a run.
struct Fit {
    Model model = Model::v;
    std::size_t readings = 0;
    /// Whether the readings were weighted by 1 / error².
    bool weighted = false;
    /// The position of best focus, in position units.
    double bestFocus = 0;
    /// The standard error of bestFocus from the fit's covariance; NaN when the run has no more
    /// readings than the model has parameters.
    double sigma = 0;
    /// 1 - SSE / SST.
    double rSquared = 0;
    /// The model's parameters, named and ordered as fit/model.h lists them.
    std::vector<Parameter> parameters;
    /// The same curve in the run's scaled positions, as fitted: what scaledWidthAt evaluates.
    ScaledCurve scaled;
    /// v only: the distance between the two lines' zero-width crossings.
    std::optional<double> uncertainty;
    /// v and trend: how many readings (in position order) the falling line was fitted to.
    std::optional<std::size_t> fallingReadings;
    /// The run's warnings followed by the fit's own.
    std::vector<Note> warnings;
};

} // namespace fit
