#pragma once

#include "plot/figure.h"

#include <optional>
#include <string>

namespace cli {

/// The values given with --plot FILE and --size WxH, as typed.
struct PlotOptionValues {
    std::optional<std::string> file, size;
};

/// The plot that --plot FILE and --size WxH ask for.
struct PlotRequest {
    std::string file;
    plot::Size size;
    /// Whether `size` is the default, no --size given: a program may then size the picture by
    /// what it draws.
    bool defaultSize = false;
};

/// Checks the values given with --plot and --size; no --plot asks for no plot. Throws UsageError
/// with the message for a file name other than .svg or .png, a size that is not WIDTHxHEIGHT
/// within the limits, or --size without --plot.
std::optional<PlotRequest> readPlotRequest(const PlotOptionValues &values);

} // namespace cli
