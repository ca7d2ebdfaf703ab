#pragma once

#include "cli/plot_request.h"

#include "focus/focus_estimate.h"
#include "plot/figure.h"

namespace vfocus_calc {

/// The picture of one calculation: the three readings, the line through reading 1 down to zero
/// width at LowSideZero and the one through reading 3 down to zero width at HighSideZero, both
/// crossings, the distance between them, and best focus at their midpoint.
plot::Figure calculationFigure(const focus::TFocusReadings &readings,
                               const focus::TFocusEstimate &estimate);

/// Draws calculationFigure into the requested file. Throws plot::Error naming the file.
void writeCalculationPlot(const cli::PlotRequest &request, const focus::TFocusReadings &readings,
                          const focus::TFocusEstimate &estimate);

} // namespace vfocus_calc
