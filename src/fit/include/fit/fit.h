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
    /// The run is short when it has fewer readings than this: its sigma rests on few degrees of
    /// freedom, and the report gives the 95 % interval beside it.
    static constexpr std::size_t fewReadings = 7;
    /// Whether the readings were weighted by 1 / error².
    bool weighted = false;
    /// The position of best focus, in position units.
    double bestFocus = 0;
    /// The standard error of bestFocus, robust to a curve of the wrong shape (the sandwich
    /// covariance, widened by how far best focus moves when the model's shape is let differ);
    /// NaN when the run has no more readings than the model has parameters.
    double sigma = 0;
    /// The 95 % interval of bestFocus (robust_sigma.h): ± sigma times Student's t for
    /// readings - parameters degrees of freedom, or, where the model is grown by a side of its
    /// own, the least interval holding the model's and the grown model's t-intervals, which may
    /// reach further on one side; NaN where sigma is.
    double interval95Low = 0, interval95High = 0;
    /// Whether bestFocus lies outside the run's positions, where the fit extrapolates.
    bool extrapolated = false;
    /// The weighted sum of squared residuals, SSE, and 1 - SSE / SST.
    double sse = 0;
    double rSquared = 0;
    /// The model's parameters, named and ordered as fit/model.h lists them.
    std::vector<Parameter> parameters;
    /// The same curve in the run's scaled positions, as fitted: what scaledWidthAt evaluates.
    ScaledCurve scaled;
    /// v only: the distance between the two lines' zero-width crossings, which the three-reading
    /// calculation calls its uncertainty; it is no error of best focus (sigma is).
    std::optional<double> zeroCrossingDistance;
    /// v and trend: how many readings lie below best focus, on the falling line alone.
    std::optional<std::size_t> fallingReadings;
    /// The readings (in position order) whose deleted residuals lie beyond the outlier
    /// threshold: a run that follows the model has one in about 1 % of runs.
    std::vector<Reading> outliers;
    /// With fitModelRejectingOutliers: the readings left out of the fit, in the order they were.
    std::vector<Reading> rejected;
    /// The run's warnings followed by the fit's own.
    std::vector<Note> warnings;
};

} // namespace fit
