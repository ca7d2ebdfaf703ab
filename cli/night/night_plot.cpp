/*
 * Turns a finished night report into a figure and has the plot module write it to a file. One pass
 * over the runs collects the points and the temperature range; a second over the filters draws
 * each line across that range. The report must hold a fitted night.
 */
#include "night_plot.h"

#include "plot/error.h"
#include "plot/plot_module.h"

#include <algorithm>
#include <cmath>

namespace cli {

plot::Figure nightFigure(const NightReport &report, const std::string &file)
{
    const night::NightFit &night = *report.night;
    plot::Figure figure;
    figure.xLabel = "Temperature (°C)";
    figure.yLabel = "Best focus";
    // Infinities the wrong way round, so the first run drawn sets both ends.
    double coldest = HUGE_VAL, warmest = -HUGE_VAL;
    for (const RunOutcome &outcome : report.runs) {
        if (!outcome.bestFocus || !outcome.run.temperature)
            continue;
        const double temperature = *outcome.run.temperature;
        coldest = std::min(coldest, temperature);
        warmest = std::max(warmest, temperature);
        // A sigma that is NaN or infinite cannot be drawn, so the run is shown as a point without
        // an error bar.
        const std::optional<double> sigma =
            std::isfinite(outcome.sigma) ? std::optional(outcome.sigma) : std::nullopt;
        std::string label = filterShown(outcome.run.filter.value_or(""));
        if (outlierOf(report, outcome))
            label += " (run " + std::to_string(outcome.run.number) + ", outlying)";
        figure.readings.push_back({temperature, *outcome.bestFocus, sigma, label});
    }
    // Has to come before the range is used: with no readings it is still infinite at both ends.
    if (figure.readings.empty())
        throw plot::Error("nothing to draw into '" + file + "': no run has a temperature");
    // All at one temperature: the means are drawn a degree either side of it.
    if (coldest == warmest) {
        coldest -= 1;
        warmest += 1;
    }

    for (const night::FilterFocus &filter : night.filters) {
        plot::Curve line;
        line.name =
            filterShown(filter.filter) + ": " +
            (filter.filter == night.referenceFilter ? std::string("reference")
                                                    : offsetText(filter, night.referenceFilter));
        // The lines are straight, so the two ends are enough.
        for (const double temperature : {coldest, warmest}) {
            // filter.focus is the value at the reference temperature. With 1000 there at 10 °C and
            // a coefficient of -5, the line is at 1000 - 5 · 2 = 990 at 12 °C.
            const double focus =
                night.temperatureCoefficient
                    ? filter.focus.value + night.temperatureCoefficient->value *
                                               (temperature - night.referenceTemperature)
                    : filter.focus.value;
            line.points.push_back({temperature, focus});
        }
        figure.curves.push_back(line);
    }
    figure.title = night.temperatureCoefficient
                       ? "Temperature coefficient " + coefficientText(night)
                       : std::string("No temperature coefficient");
    return figure;
}

void writeNightPlot(const PlotRequest &request, const NightReport &report)
{
    plot::writePlotWithModule(nightFigure(report, request.file), request.file, request.size);
}

} // namespace cli
