/*
 * Chooses by model: names map both ways, fitting runs the model's own fit and hands its solution
 * to finishFit, and widthAt reads the fit's parameters by index, so their order must match these
 * formulas.
 */
#include "fit/model.h"

#include "model_fits.h"

#include <algorithm>
#include <cmath>

namespace fit {

std::string_view modelName(Model model) noexcept
{
    switch (model) {
    case Model::v: return "v";
    case Model::trend: return "trend";
    case Model::hyperbola: return "hyperbola";
    case Model::parabola: return "parabola";
    }
    return "v";
}

std::optional<Model> modelNamed(std::string_view name) noexcept
{
    for (const Model model : allModels)
        if (modelName(model) == name)
            return model;
    return std::nullopt;
}

Fit fitModel(Model model, const Run &run)
{
    switch (model) {
    case Model::v: return finishFit(model, run, fitV(run));
    case Model::trend: return finishFit(model, run, fitTrend(run));
    case Model::hyperbola: return finishFit(model, run, fitHyperbola(run));
    case Model::parabola: return finishFit(model, run, fitParabola(run));
    }
    // Reached only by a value outside the four cases, fitted as v just as modelName names it.
    return finishFit(model, run, fitV(run));
}

double widthAt(const Fit &fit, double x) noexcept
{
    const auto p = [&](std::size_t i) { return fit.parameters[i].value; };
    switch (fit.model) {
    // With parameters 30, 10 and 2 both lines give 10 at x = 10; at x = 5 the falling one wins, 20
    // against 0.
    case Model::v: return std::max(p(0) - p(2) * x, p(2) * x - p(1));
    case Model::trend: return std::max(p(0) + p(1) * x, p(2) + p(3) * x);
    case Model::hyperbola: {
        const double t = (x - p(2)) / p(1);
        return p(0) * std::sqrt(1 + t * t);
    }
    case Model::parabola: return p(0) + (p(1) + p(2) * x) * x;
    }
    return 0;
}

} // namespace fit
