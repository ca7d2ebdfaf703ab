/*
 * Builds the figure of the run and its fits and passes it on with the requested file and size.
 */
#include "fit_plot.h"

#include "plot/plot_module.h"
#include "report/fit_figure.h"

namespace cli {

void writeFitPlot(const PlotRequest &request, const fit::Run &run,
                  const std::vector<fit::Fit> &fits)
{
    plot::writePlotWithModule(report::fitFigure(run, fits), request.file, request.size);
}

} // namespace cli
