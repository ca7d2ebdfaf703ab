/*
 * Turns the readings and the estimate of one calculation into a figure and hands it to the plot
 * module. calculationFigure arranges values it is given and estimates nothing itself;
 * writeCalculationPlot adds the file and size from the command line. The labels for best focus and
 * uncertainty use the same Shown values as the text output, while the focus line is drawn at
 * BestFocus itself.
 */
#include "vfocus_calc/calc_plot.h"

#include "focus/focus_fields.h"
#include "plot/plot_module.h"

#include <algorithm>
#include <charconv>

namespace vfocus_calc {
namespace {

// A crossing to a tenth of a position unit, without a trailing ".0": "1100", "1300.5".
std::string positionText(double position)
{
    // The largest double has 309 digits before the point in fixed notation; with a sign, the point
    // and one decimal that makes 312 characters, so the conversion cannot run out of room.
    char text[400];
    const auto result =
        std::to_chars(text, text + sizeof text, position, std::chars_format::fixed, 1);
    std::string shown(text, result.ptr);
    if (shown.ends_with(".0"))
        shown.resize(shown.size() - 2);
    // A crossing just below zero, such as -0.04, is written as -0.0 and cut to -0, which is shown
    // as plain 0.
    return shown == "-0" ? "0" : shown;
}

} // namespace

plot::Figure calculationFigure(const focus::TFocusReadings &r, const focus::TFocusEstimate &e)
{
    plot::Figure figure;
    const std::string bestFocus = std::to_string(e.BestFocusShown);
    const std::string uncertainty = std::to_string(e.UncertaintyShown);
    figure.title = "Best focus " + bestFocus + ", uncertainty " + uncertainty;
    // The axes in the words of the window's columns.
    figure.xLabel = focus::positionColumnCaption;
    figure.yLabel = focus::widthColumnCaption;
    figure.readings = {{static_cast<double>(r.P1), r.F1, std::nullopt, "1"},
                       {static_cast<double>(r.P2), r.F2, std::nullopt, "2"},
                       {static_cast<double>(r.P3), r.F3, std::nullopt, "3"}};

    plot::Construction &construction = figure.construction;
    const plot::Point lowSideZero{e.LowSideZero, 0}, highSideZero{e.HighSideZero, 0};
    construction.segments = {{{static_cast<double>(r.P1), r.F1}, lowSideZero},
                             {{static_cast<double>(r.P3), r.F3}, highSideZero}};
    construction.points = {{lowSideZero, positionText(e.LowSideZero)},
                           {highSideZero, positionText(e.HighSideZero)}};
    // The crossings can come in either order; with LowSideZero 1500 and HighSideZero 1100 the
    // interval still runs from 1100 to 1500.
    construction.intervals = {{std::min(e.LowSideZero, e.HighSideZero),
                               std::max(e.LowSideZero, e.HighSideZero), 0,
                               "uncertainty " + uncertainty}};
    construction.bestFocus = plot::FocusLine{e.BestFocus, 0, "best focus " + bestFocus};
    return figure;
}

void writeCalculationPlot(const cli::PlotRequest &request, const focus::TFocusReadings &readings,
                          const focus::TFocusEstimate &estimate)
{
    plot::writePlotWithModule(calculationFigure(readings, estimate), request.file, request.size);
}

} // namespace vfocus_calc
