#pragma once

#include "cli/plot_request.h"

#include "fit/model.h"
#include "fit/run.h"

#include <vector>

namespace cli {

/// Draws the picture of the run's fits (report::fitFigure) into the requested file. Throws
/// plot::Error naming the file.
void writeFitPlot(const PlotRequest &request, const fit::Run &run,
                  const std::vector<fit::Fit> &fits);

} // namespace cli
