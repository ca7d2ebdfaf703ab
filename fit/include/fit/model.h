#pragma once

#include "fit/reading.h"
#include "fit/run.h"
#include "fit/scaled_curve.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fit {

/// The curves a run can be fitted with.
enum class Model {
    /// Two lines of equal and opposite slope, w = A - m·x falling and w = m·x - B rising.
    v,
    /// Two lines with slopes of their own, the left one falling and the right one rising.
    trend,
    /// w = a·√(1 + ((x - c)/b)²), a > 0, b > 0.
    hyperbola,
    /// w = p0 + p1·x + p2·x², p2 > 0.
    parabola,
};

/// Every model, in the order reports list them.
inline constexpr std::array<Model, 4> allModels{Model::v, Model::trend, Model::hyperbola,
                                                Model::parabola};

/// "v", "trend", "hyperbola" or "parabola".
std::string_view modelName(Model model) noexcept;
/// The model of that name, or nothing.
std::optional<Model> modelNamed(std::string_view name) noexcept;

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
    /// The model's parameters in a fixed order: v: A, B, m; trend: left_intercept, left_slope,
    /// right_intercept, right_slope; hyperbola: a, b, c; parabola: p0, p1, p2.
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

/// Fits `model` to the run. Throws fit::Error when the fit cannot be made: too few readings for
/// the model, no split of the run that forms a V, a hyperbola that does not converge, a parabola
/// that opens downwards.
Fit fitModel(Model model, const Run &run);

/// The width the fitted curve gives at `position`: for v and trend the higher of the two lines,
/// which is the V itself.
double widthAt(const Fit &fit, double position) noexcept;

} // namespace fit
