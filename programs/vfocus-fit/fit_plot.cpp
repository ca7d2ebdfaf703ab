/*
 * Draws the run and its fitted curves into the requested file through the plot module, or writes
 * nothing when no model could be fitted.
 */
#include "vfocus_fit/fit_plot.h"

#include "plot/plot_module.h"
#include "report/fit_figure.h"

#include <algorithm>

namespace vfocus_fit {

void writeFitPlot(const cli::PlotRequest &request, const fit::Run &run,
                  const std::vector<report::ModelOutcome> &outcomes)
{
    // Also true for an empty list of outcomes.
    if (std::none_of(outcomes.begin(), outcomes.end(),
                     [](const report::ModelOutcome &outcome) { return outcome.fit.has_value(); }))
        return;
    plot::writePlotWithModule(report::fitFigure(run, outcomes), request.file, request.size);
}

} // namespace vfocus_fit
