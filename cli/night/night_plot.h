#pragma once

#include "cli/plot_request.h"
#include "night_report.h"

#include "plot/figure.h"

namespace cli {

/// The picture of the night: best focus against temperature, each run in the fit with its
/// ±sigma, labelled with its filter, and each filter's line, named with its offset
/// ("R: +40.00 ± 0.70", "L: reference"); without a
/// coefficient, each filter's weighted mean across the temperatures. Throws plot::Error when
/// no run in the fit has a temperature.
plot::Figure nightFigure(const NightReport &report, const std::string &file);

/// Draws nightFigure into the requested file. Throws plot::Error naming the file.
void writeNightPlot(const PlotRequest &request, const NightReport &report);

} // namespace cli
