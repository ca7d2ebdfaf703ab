#include "report/fit_figure.h"

#include "report/fit_report.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace report {
namespace {

// Enough points for a smooth curve at any picture size, and a vertex of the V within a
// thousandth of the run's span of where it is.
constexpr int curveSamples = 1000;

plot::Curve curveOf(const fit::Fit &fit, double from, double to)
{
    plot::Curve curve;
    curve.name = fitSummary(fit);
    curve.points.reserve(curveSamples + 2);
    for (int i = 0; i <= curveSamples; ++i) {
        const double position = from + (to - from) * i / curveSamples;
        curve.points.push_back({position, fit::widthAt(fit, position)});
    }
    // The V's vertex itself, so the drawn curve reaches its lowest width.
    if (fit.bestFocus > from && fit.bestFocus < to)
        curve.points.insert(std::lower_bound(curve.points.begin(), curve.points.end(),
                                             fit.bestFocus,
                                             [](const plot::Point &point, double position) {
                                                 return point.position < position;
                                             }),
                            {fit.bestFocus, fit::widthAt(fit, fit.bestFocus)});
    // An unknown sigma draws the line without a band.
    curve.bestFocus = plot::FocusLine{fit.bestFocus, std::isfinite(fit.sigma) ? fit.sigma : 0, ""};
    return curve;
}

} // namespace

plot::Figure fitFigure(const fit::Run &run, const std::vector<fit::Fit> &fits)
{
    plot::Figure figure;
    figure.readings.reserve(run.size());
    for (const fit::Reading &reading : run.readings())
        figure.readings.push_back({reading.position, reading.width, reading.error, ""});

    const double from = run.readings().front().position, to = run.readings().back().position;
    for (const fit::Fit &fit : fits)
        figure.curves.push_back(curveOf(fit, from, to));
    figure.title = fits.size() == 1 ? fitSummary(fits.front())
                                    : std::to_string(fits.size()) + " models, " +
                                          std::to_string(run.size()) + " readings";
    return figure;
}

} // namespace report
