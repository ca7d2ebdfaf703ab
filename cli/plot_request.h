#pragma once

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

} // namespace cli
