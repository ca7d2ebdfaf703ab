#include "cli/plot_request.h"

#include "cli/usage_error.h"

#include "plot/plot_error.h"
#include "plot/plot_format.h"

namespace cli {

std::optional<PlotRequest> readPlotRequest(const PlotOptionValues &values)
{
    if (!values.file) {
        if (values.size)
            throw UsageError("--size needs --plot");
        return std::nullopt;
    }
    try {
        plot::plotFormat(*values.file);
        return PlotRequest{*values.file, values.size ? plot::parseSize(*values.size) : plot::Size{},
                           !values.size};
    } catch (const plot::Error &error) {
        // The plotting library words what it refuses; on a command line that is a usage error.
        throw UsageError(error.message());
    }
}

} // namespace cli
