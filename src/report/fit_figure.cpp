#include "report/fit_figure.h"

#include "fit/model.h"
#include "fit/number_text.h"
#include "fit/scaled_curve.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace report {
namespace {

// Enough points for a smooth curve at any picture size, and a vertex of the V within a
// thousandth of the run's span of where it is.
constexpr int curveSamples = 1000;

// Each model's colour (plot::curveRgb), so that a model looks the same in every picture
// whichever others are drawn with it.
std::size_t colourOf(fit::Model model)
{
    switch (model) {
    case fit::Model::v: return 0;
    case fit::Model::trend: return 1;
    case fit::Model::hyperbola: return 2;
    case fit::Model::parabola: return 3;
    }
    return 0;
}

// The widths come from the curve as it was fitted, in the run's scaled positions: from the
// parameters in position units they would cancel far from zero.
plot::Curve curveOf(const fit::Fit &fit, double from, double to)
{
    plot::Curve curve;
    curve.name = fitSummary(fit);
    curve.colour = colourOf(fit.model);
    curve.points.reserve(curveSamples + 2);
    for (int i = 0; i <= curveSamples; ++i) {
        const double position = from + (to - from) * i / curveSamples;
        curve.points.push_back({position, fit::scaledWidthAt(fit, position)});
    }
    // The V's vertex itself, so the drawn curve reaches its lowest width.
    if (fit.bestFocus > from && fit.bestFocus < to)
        curve.points.insert(std::lower_bound(curve.points.begin(), curve.points.end(),
                                             fit.bestFocus,
                                             [](const plot::Point &point, double position) {
                                                 return point.position < position;
                                             }),
                            {fit.bestFocus, fit::scaledWidthAt(fit, fit.bestFocus)});
    // An unknown sigma draws the line without a band.
    curve.bestFocus = plot::FocusLine{fit.bestFocus, std::isfinite(fit.sigma) ? fit.sigma : 0, ""};
    return curve;
}

// A model that could not be fitted, named in the legend with nothing drawn.
plot::Curve missingCurve(fit::Model model)
{
    plot::Curve curve;
    curve.name = std::string(fit::modelName(model)) + ": could not be fitted";
    curve.colour = colourOf(model);
    return curve;
}

std::string towards(bool higher)
{
    return higher ? "keep going towards higher positions" : "keep going towards lower positions";
}

} // namespace

std::string headline(const fit::Run &run, const fit::Fit &fit)
{
    const std::string model(fit::modelName(fit.model));
    // As the run's own warning has it: the lowest width at an end may not be the bottom.
    const std::vector<double> &widths = run.readings().widths();
    const double lowestWidth = *std::min_element(widths.begin(), widths.end());
    if (widths.back() == lowestWidth || widths.front() == lowestWidth)
        return model + ": not bracketed yet: " + towards(widths.back() == lowestWidth);
    if (fit.extrapolated)
        return model + ": best focus lies outside the readings: " +
               towards(fit.bestFocus > run.highestPosition());
    if (fit.rSquared < 0.9)
        return model + ": R² " + fit::fixedText(fit.rSquared, 4) +
               " is below 0.9: no best focus to trust yet";
    return fitSummary(fit);
}

plot::Figure fitFigure(const fit::Run &run, const std::vector<ModelOutcome> &outcomes)
{
    plot::Figure figure;
    figure.readings.reserve(run.size());
    for (const fit::Reading &reading : run.readings())
        figure.readings.push_back({reading.position, reading.width, reading.error, ""});

    const double from = run.readings().front().position, to = run.readings().back().position;
    for (const ModelOutcome &outcome : outcomes)
        figure.curves.push_back(outcome.fit ? curveOf(*outcome.fit, from, to)
                                            : missingCurve(outcome.model));
    figure.title = outcomes.size() == 1 && outcomes.front().fit
                       ? headline(run, *outcomes.front().fit)
                       : std::to_string(outcomes.size()) + " models, " +
                             std::to_string(run.size()) + " readings";
    return figure;
}

} // namespace report
