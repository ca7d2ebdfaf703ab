/*
 * Draws a fitted night as up to two panels, best focus against temperature and best focus against
 * time, and writes them as one picture. Each figure builder returns nothing when no run has the
 * values its axis needs; nightPanels joins what is left and throws when both are missing. Both
 * builders number the filters through filterColours, so a filter has the same colour in either
 * panel. With several trains the panels of each are stacked in one picture, under titles that name
 * the train. The builders read report.night without a test, so the report must hold a fit.
 */
#include "vfocus_night/night_plot.h"

#include "vfocus_night/run_clock.h"

#include "plot/panels_module.h"
#include "plot/plot_error.h"
#include "plot/plot_format.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace vfocus_night {
namespace {

/// The colour of each filter in both panels: the night's filters in their order, then any
/// filter only runs outside the fit have, in the order they come.
std::map<std::string, std::size_t> filterColours(const night::NightReport &report)
{
    // try_emplace keeps the number of a name already there, and the size passed is the one before
    // the insertion, so colours run 0, 1, 2 without gaps. With L and R in the fit and one more run
    // in Ha, they are L 0, R 1 and Ha 2. Runs without a filter share the empty name.
    std::map<std::string, std::size_t> colours;
    for (const night::FilterFocus &filter : report.night->filters)
        colours.try_emplace(filter.filter, colours.size());
    for (const night::RunOutcome &outcome : report.runs)
        colours.try_emplace(outcome.run.filter.value_or(""), colours.size());
    return colours;
}

/// A run's best focus as a point of a panel, at `at` along its axis.
plot::Reading runPoint(const night::NightReport &report, const night::RunOutcome &outcome,
                       double at, std::size_t colour)
{
    // The caller must have seen that bestFocus is set. A Reading's position is the place along the
    // horizontal axis here, and its width holds the best focus, the vertical value.
    plot::Reading point;
    point.position = at;
    point.width = *outcome.bestFocus;
    // An infinite or NaN sigma cannot be drawn as an error bar, so the point's error is left as it
    // was.
    if (std::isfinite(outcome.sigma))
        point.error = outcome.sigma;
    // An outlying run left out of the fit is a hollow marker.
    point.rejected = night::outlierOf(report, outcome) && report.night->outliersLeftOut;
    point.colour = colour;
    return point;
}

std::string outlyingLabel(const night::RunOutcome &outcome)
{
    return "run " + std::to_string(outcome.run.number) + ", outlying";
}

} // namespace

std::optional<plot::Figure> nightFigure(const night::NightReport &report)
{
    const night::NightFit &night = *report.night;
    const std::map<std::string, std::size_t> colours = filterColours(report);
    plot::Figure figure;
    figure.xLabel = "Temperature (°C)";
    figure.yLabel = "Best focus";
    // Starting from the infinities lets the first temperature replace both ends.
    double coldest = HUGE_VAL, warmest = -HUGE_VAL;
    for (const night::RunOutcome &outcome : report.runs) {
        // Runs outside the fit are drawn as well, as long as they have both values; the range of
        // the lines therefore covers each point drawn.
        if (!outcome.bestFocus || !outcome.run.temperature)
            continue;
        const double temperature = *outcome.run.temperature;
        coldest = std::min(coldest, temperature);
        warmest = std::max(warmest, temperature);
        const std::string filter = outcome.run.filter.value_or("");
        plot::Reading point = runPoint(report, outcome, temperature, colours.at(filter));
        point.label = filterShown(filter);
        if (night::outlierOf(report, outcome))
            point.label += " (" + outlyingLabel(outcome) + ")";
        figure.readings.push_back(point);
    }
    if (figure.readings.empty())
        return std::nullopt;
    // All at one temperature: the means are drawn a degree either side of it.
    if (coldest == warmest) {
        // A night all at 8 °C gets lines from 7 to 9; without this both ends of a line would fall
        // on the same point.
        coldest -= 1;
        warmest += 1;
    }

    for (const night::FilterFocus &filter : night.filters) {
        plot::Curve line;
        line.name =
            filterShown(filter.filter) + ": " +
            (filter.filter == night.referenceFilter ? std::string("reference")
                                                    : offsetText(filter, night.referenceFilter));
        for (const double temperature : {coldest, warmest}) {
            // The filter's focus holds at the reference temperature, and the shared slope carries
            // it to either end. With 5000 at 10 °C and -20 steps/°C, the end at 5 °C is 5000 + -20
            // * (5 - 10) = 5100. Two points are enough for a straight line; without a coefficient
            // it is level.
            const double focus =
                night.temperatureCoefficient
                    ? filter.focus.value + night.temperatureCoefficient->value *
                                               (temperature - night.referenceTemperature)
                    : filter.focus.value;
            line.points.push_back({temperature, focus});
        }
        // at() finds each filter of the fit, since filterColours entered them first.
        line.colour = colours.at(filter.filter);
        figure.curves.push_back(line);
    }
    figure.title = night.temperatureCoefficient
                       ? "Temperature coefficient " + coefficientText(night)
                       : std::string("No temperature coefficient");
    return figure;
}

std::optional<plot::Figure> nightTimeFigure(const night::NightReport &report)
{
    const std::map<std::string, std::size_t> colours = filterColours(report);
    // Keeps a pointer into report.runs next to the parsed clock, so sorting by time moves small
    // records and leaves the report's order alone.
    struct Timed {
        const night::RunOutcome *outcome;
        RunClock clock;
    };
    std::vector<Timed> timed;
    // A run whose time readRunClock cannot read is passed over like one without a time, and is
    // counted as untimed below.
    for (const night::RunOutcome &outcome : report.runs)
        if (outcome.bestFocus && outcome.run.time)
            if (const std::optional<RunClock> clock = readRunClock(*outcome.run.time))
                timed.push_back({&outcome, *clock});
    if (timed.empty())
        return std::nullopt;
    // UTC is used only when each clock has an offset. One clock without it puts all of them on
    // their local reading, as mixing the two would shift runs against each other.
    const bool utc = std::all_of(timed.begin(), timed.end(),
                                 [](const Timed &t) { return t.clock.utcOffset.has_value(); });
    // Dereferencing utcSeconds() relies on `utc`, which says that each clock has its offset.
    const auto at = [&](const Timed &t) {
        return utc ? *t.clock.utcSeconds() : t.clock.clockSeconds;
    };
    // The curves join their points in this order, so time has to rise along it. Runs at the same
    // time keep the report's order.
    std::stable_sort(timed.begin(), timed.end(),
                     [&](const Timed &a, const Timed &b) { return at(a) < at(b); });

    plot::Figure figure;
    figure.xScale = plot::AxisScale::clock;
    figure.yLabel = "Best focus";
    // The timed runs are a subset of those with a best focus, so the subtraction below cannot
    // wrap. Five runs with a best focus, three of them timed, give "without 2 runs that have no
    // time".
    const std::size_t drawable = static_cast<std::size_t>(
        std::count_if(report.runs.begin(), report.runs.end(),
                      [](const night::RunOutcome &o) { return o.bestFocus; }));
    const std::size_t untimed = drawable - timed.size();
    figure.title = untimed == 0
                       ? std::string("Best focus against time")
                       : "Best focus against time, without " + std::to_string(untimed) +
                             (untimed == 1 ? " run that has" : " runs that have") + " no time";
    // A zone is named on the axis only when no clock has an offset and all carry the same name
    // that is not empty. Otherwise, unless the axis is in UTC, it says just "Local time".
    const bool oneZone =
        !timed.front().clock.zoneName.empty() &&
        std::all_of(timed.begin(), timed.end(), [&](const Timed &t) {
            return !t.clock.utcOffset && t.clock.zoneName == timed.front().clock.zoneName;
        });
    figure.xLabel = utc       ? "Time (UTC)"
                    : oneZone ? "Time (" + timed.front().clock.zoneName + ")"
                              : std::string("Local time");

    // Keyed by colour, so the curves come out in the order of filterColours whichever filter was
    // used first in the night.
    std::map<std::size_t, plot::Curve> lines;
    for (const Timed &t : timed) {
        const night::RunOutcome &outcome = *t.outcome;
        const std::string filter = outcome.run.filter.value_or("");
        const std::size_t colour = colours.at(filter);
        plot::Reading point = runPoint(report, outcome, at(t), colour);
        if (night::outlierOf(report, outcome))
            point.label = outlyingLabel(outcome);
        figure.readings.push_back(point);
        // The first run of a filter creates its curve; later ones set the same name and colour
        // again and add a point.
        plot::Curve &line = lines[colour];
        line.name = filterShown(filter);
        line.colour = colour;
        line.points.push_back({point.position, point.width});
    }
    for (auto &[colour, line] : lines)
        figure.curves.push_back(std::move(line));
    return figure;
}

std::vector<plot::Figure> nightPanels(const night::NightReport &report, const std::string &file)
{
    // Past the throw at least one figure is set, which is what makes it valid to change the title
    // of the other when one is missing.
    std::optional<plot::Figure> temperatures = nightFigure(report);
    std::optional<plot::Figure> times = nightTimeFigure(report);
    if (!temperatures && !times)
        throw plot::Error("nothing to draw into '" + file +
                          "': no run has a temperature or a time");
    // A panel drawn alone names the one that is missing, which the picture would otherwise
    // leave the reader to guess.
    if (!times)
        temperatures->title += "; no run has a time";
    if (!temperatures)
        times->title += "; no run has a temperature";
    std::vector<plot::Figure> panels;
    if (temperatures)
        panels.push_back(std::move(*temperatures));
    if (times)
        panels.push_back(std::move(*times));
    return panels;
}

plot::Size pictureSize(const cli::PlotRequest &request, std::size_t panels)
{
    // A size the user asked for is kept, however many panels share it.
    if (!request.defaultSize)
        return request.size;
    // Each panel as tall as in a night of one train, which has two.
    const plot::Size one;
    // Half the default height goes to each panel. Were that height 800, one or two panels would
    // give 800 and three 1200; the upper bound is plot::maxSide.
    const auto panel = static_cast<std::size_t>(one.height / 2);
    const std::size_t tall = std::clamp(panel * panels, static_cast<std::size_t>(one.height),
                                        static_cast<std::size_t>(plot::maxSide));
    return {one.width, static_cast<int>(tall)};
}

void writeNightPlot(const cli::PlotRequest &request, const night::NightReport &report)
{
    const std::vector<plot::Figure> panels = nightPanels(report, request.file);
    plot::writePanelsWithModule(panels, request.file, pictureSize(request, panels.size()));
}

std::vector<plot::Figure> trainPanels(const std::vector<night::TrainNight> &trains,
                                      const std::string &file)
{
    std::vector<plot::Figure> panels;
    for (const night::TrainNight &train : trains) {
        // A train with nothing to draw leaves its panels out; a night with nothing at all says
        // so as one train does.
        if (!nightFigure(train.report) && !nightTimeFigure(train.report))
            continue;
        // nightPanels throws when a train has nothing to draw, hence the test above, which builds
        // both figures once just to look. The vector it returns lives through the loop, so its
        // panels can be moved out.
        for (plot::Figure &panel : nightPanels(train.report, file)) {
            panel.title = "Train " + filterShown(train.name) + ": " + panel.title;
            panels.push_back(std::move(panel));
        }
    }
    if (panels.empty())
        throw plot::Error("nothing to draw into '" + file +
                          "': no run has a temperature or a time");
    return panels;
}

void writeTrainsPlot(const cli::PlotRequest &request, const std::vector<night::TrainNight> &trains)
{
    const std::vector<plot::Figure> panels = trainPanels(trains, request.file);
    plot::writePanelsWithModule(panels, request.file, pictureSize(request, panels.size()));
}

} // namespace vfocus_night
