// The table of models: each one's name, parameters, fitting, width formula and description.

#include "fit/model.h"

#include "model_fits.h"
#include "shapes.h"
#include "solution.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace fit {

namespace {

template <class Shape, std::size_t N>
ModelRow rowOf(Model model, std::string_view name, const std::array<std::string_view, N> &names,
               Solution (*fit)(const Run &), WidthFormula width, std::string_view description)
{
    static_assert(N == fieldCount<Shape>, "one name for each field of the shape");
    return {model, name, {names.begin(), names.end()}, fit, width, description};
}

const std::array<ModelRow, 4> &table()
{
    using Names3 = std::array<std::string_view, 3>;
    using Names4 = std::array<std::string_view, 4>;
    static const std::array<ModelRow, 4> rows{
        rowOf<VShape>(
            Model::v, "v", Names3{"A", "B", "m"}, fitV,
            [](std::span<const double> values, double x) {
                const auto v = shapeOf<VShape>(values);
                return std::max(v.a - v.m * x, v.m * x - v.b);
            },
            "two lines of equal and opposite slope; best focus halfway between their zero-width "
            "crossings"),
        rowOf<TrendShape>(
            Model::trend, "trend",
            Names4{"left_intercept", "left_slope", "right_intercept", "right_slope"}, fitTrend,
            [](std::span<const double> values, double x) {
                const auto t = shapeOf<TrendShape>(values);
                return std::max(t.leftIntercept + t.leftSlope * x,
                                t.rightIntercept + t.rightSlope * x);
            },
            "two lines with slopes of their own; best focus where they meet"),
        rowOf<HyperbolaShape>(
            Model::hyperbola, "hyperbola", Names3{"a", "b", "c"}, fitHyperbola,
            [](std::span<const double> values, double x) {
                const auto h = shapeOf<HyperbolaShape>(values);
                const double t = (x - h.c) / h.b;
                return h.a * std::sqrt(1 + t * t);
            },
            "w = a*sqrt(1 + ((x - c)/b)^2); best focus c"),
        rowOf<ParabolaShape>(
            Model::parabola, "parabola", Names3{"p0", "p1", "p2"}, fitParabola,
            [](std::span<const double> values, double x) {
                const auto p = shapeOf<ParabolaShape>(values);
                return p.p0 + (p.p1 + p.p2 * x) * x;
            },
            "w = p0 + p1*x + p2*x^2; best focus -p1/(2*p2)"),
    };
    return rows;
}

const ModelRow &rowOf(Model model) noexcept
{
    for (const ModelRow &row : table())
        if (row.model == model)
            return row;
    return table().front();
}

} // namespace

std::span<const Model> allModels() noexcept
{
    static const std::array<Model, 4> models = [] {
        std::array<Model, 4> all{};
        std::transform(table().begin(), table().end(), all.begin(),
                       [](const ModelRow &row) { return row.model; });
        return all;
    }();
    return models;
}

std::string_view modelName(Model model) noexcept
{
    return rowOf(model).name;
}

std::optional<Model> modelNamed(std::string_view name) noexcept
{
    for (const ModelRow &row : table())
        if (row.name == name)
            return row.model;
    return std::nullopt;
}

std::string_view modelDescription(Model model) noexcept
{
    return rowOf(model).description;
}

std::span<const std::string_view> parameterNames(Model model) noexcept
{
    return rowOf(model).parameterNames;
}

Fit fitModel(Model model, const Run &run)
{
    const ModelRow &row = rowOf(model);
    // Every model fits the run in position order: v and trend split it where it turns, and the
    // others would add their sums up in another order for each order of the file's lines. Where
    // the readings barely decide a fit, as for a hyperbola that is nearly a parabola, that
    // rounding alone would decide whether it is found; in one order it is the same fit for every
    // order of the lines.
    const Run &fitted = run.inPositionOrder();
    return finishFit(row, fitted, row.fit(fitted));
}

double widthAt(const Fit &fit, double position) noexcept
{
    // No model has more than four parameters; a fit read back with fewer gives no width.
    std::array<double, 8> values{};
    if (fit.parameters.size() != parameterNames(fit.model).size())
        return std::nan("");
    for (std::size_t i = 0; i < fit.parameters.size(); ++i)
        values[i] = fit.parameters[i].value;
    return rowOf(fit.model).width(std::span(values).first(fit.parameters.size()), position);
}

double scaledWidthAt(const Fit &fit, double position) noexcept
{
    if (fit.scaled.parameters.size() != parameterNames(fit.model).size())
        return std::nan("");
    const double u = (position - fit.scaled.centre) / fit.scaled.halfSpan;
    return rowOf(fit.model).width(fit.scaled.parameters, u);
}

} // namespace fit
