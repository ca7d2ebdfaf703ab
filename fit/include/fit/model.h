#pragma once

#include "fit/fit.h"
#include "fit/run.h"
#include "fit/scaled_curve.h"

#include <optional>
#include <span>
#include <string_view>

namespace fit {

/// Every model, in the order reports list them.
std::span<const Model> allModels() noexcept;

/// "v", "trend", "hyperbola" or "parabola".
std::string_view modelName(Model model) noexcept;
/// The model of that name, or nothing.
std::optional<Model> modelNamed(std::string_view name) noexcept;
/// One line saying what curve the model is and where its best focus lies.
std::string_view modelDescription(Model model) noexcept;
/// The names of Fit::parameters for the model, in their order.
std::span<const std::string_view> parameterNames(Model model) noexcept;

/// Fits `model` to the run. Throws fit::Error when the fit cannot be made: too few readings for
/// the model, no split of the run that forms a V, a hyperbola that does not converge, a parabola
/// that opens downwards.
Fit fitModel(Model model, const Run &run);

/// The width the fitted curve gives at `position`: for v and trend the higher of the two lines,
/// which is the V itself.
double widthAt(const Fit &fit, double position) noexcept;

} // namespace fit
