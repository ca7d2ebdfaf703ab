/*
 * Collects the two picture options during the argument loop and checks them together afterwards,
 * since --size may come before --plot.
 */
#include "cli/plot_request.h"

#include "plot/error.h"
#include "plot/plot_format.h"

namespace cli {

bool PlotOptionValues::take(const std::vector<std::string> &arguments, std::size_t &i)
{
    const std::string &option = arguments[i];
    if (option != "--plot" && option != "--size")
        return false;
    // Tested before i moves, so a refused option leaves i where it was.
    if (i + 1 == arguments.size())
        throw plot::Error("option '" + option + "' requires an argument");
    (option == "--plot" ? file : size) = arguments[++i];
    return true;
}

std::optional<PlotRequest> readPlotRequest(const PlotOptionValues &values)
{
    if (!values.file) {
        if (values.size)
            throw plot::Error("--size needs --plot");
        return std::nullopt;
    }
    // Called for its check alone: an unsuitable file name throws here, before the size is parsed.
    plot::plotFormat(*values.file);
    return PlotRequest{*values.file, values.size ? plot::parseSize(*values.size) : plot::Size{}};
}

} // namespace cli
