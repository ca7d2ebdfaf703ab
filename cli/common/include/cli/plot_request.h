#pragma once

#include "plot/figure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

/// The values given with --plot FILE and --size WxH, as typed, while the command line is read.
struct PlotOptionValues {
    std::optional<std::string> file, size;

    /// When arguments[i] is --plot or --size, takes its value from arguments[i + 1], moves i onto
    /// it and returns true; returns false for any other argument. Throws plot::Error ("option
    /// '--plot' requires an argument") when the value is missing.
    bool take(const std::vector<std::string> &arguments, std::size_t &i);
};

/// The plot that --plot FILE and --size WxH ask for.
struct PlotRequest {
    std::string file;
    plot::Size size;
};

/// Checks the values given with --plot and --size; no --plot asks for no plot. Throws plot::Error
/// with the message for the usage error: a file name other than .svg or .png, a size that is not
/// WIDTHxHEIGHT within the limits, or --size without --plot.
std::optional<PlotRequest> readPlotRequest(const PlotOptionValues &values);

} // namespace cli
