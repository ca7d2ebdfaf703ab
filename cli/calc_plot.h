#pragma once

#include "focus/focus_estimate.h"
#include "plot/figure.h"

#include <optional>
#include <string>

namespace cli {

/// The plot that --plot FILE and --size WxH ask for.
struct PlotRequest {
    std::string file;
    plot::Size size;
};

/// Checks the values given with --plot and --size; no --plot asks for no plot. Throws plot::Error
/// with the message for the usage error: a file name other than .svg or .png, a size that is not
/// WIDTHxHEIGHT within the limits, or --size without --plot.
std::optional<PlotRequest> readPlotRequest(const std::optional<std::string> &file,
                                           const std::optional<std::string> &size);

/// The picture of one calculation: the three readings, the line through reading 1 down to zero
/// width at LowSideZero and the one through reading 3 down to zero width at HighSideZero, both
/// crossings, the distance between them, and best focus at their midpoint.
plot::Figure calculationFigure(const focus::TFocusReadings &readings,
                               const focus::TFocusEstimate &estimate);

/// Draws calculationFigure into the requested file. Throws plot::Error naming the file.
void writeCalculationPlot(const PlotRequest &request, const focus::TFocusReadings &readings,
                          const focus::TFocusEstimate &estimate);

} // namespace cli
