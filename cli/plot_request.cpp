/*
 * Turns the optional plot file and size into a PlotRequest, or nothing when neither is given.
 */
#include "plot_request.h"

#include "plot/error.h"
#include "plot/plot_format.h"

namespace cli {

std::optional<PlotRequest> readPlotRequest(const std::optional<std::string> &file,
                                           const std::optional<std::string> &size)
{
    if (!file) {
        if (size)
            throw plot::Error("--size needs --plot");
        return std::nullopt;
    }
    // Called for its check alone; the result is dropped.
    plot::plotFormat(*file);
    return PlotRequest{*file, size ? plot::parseSize(*size) : plot::Size{}};
}

} // namespace cli
