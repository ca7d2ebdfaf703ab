#pragma once

#include "cli/plot_request.h"

#include "fit/run.h"
#include "report/fit_report.h"

#include <vector>

namespace vfocus_fit {

/// Draws the picture of the run's fits (report::fitFigure) into the requested file; nothing when
/// no model could be fitted. Throws plot::Error naming the file.
void writeFitPlot(const cli::PlotRequest &request, const fit::Run &run,
                  const std::vector<report::ModelOutcome> &outcomes);

} // namespace vfocus_fit
