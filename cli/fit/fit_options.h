#pragma once

#include "cli/plot_request.h"
#include "frame_run.h"

#include "fit/model.h"

#include <optional>

#include <string>
#include <vector>

namespace cli {

/// What the command line of vfocus-fit asks for.
struct FitOptions {
    enum Action { Fit, Help, Version, UsageError };
    Action action = UsageError;
    /// The models to fit, in the order they are reported.
    std::vector<fit::Model> models;
    bool json = false;               ///< report as one JSON object on stdout
    std::optional<PlotRequest> plot; ///< draw the readings and the fits into a file
    /// The run file; "-" for standard input.
    std::string file = "-";
    /// Every file given: the run file, or the frames to measure.
    std::vector<std::string> files;
    /// The width measured on frames.
    WidthKind width = WidthKind::hfr;
    std::string problem; ///< for UsageError: what is wrong
};

/// Reads the arguments (without the program name). "--" ends the options; "-" alone is
/// standard input.
FitOptions parseFitOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
extern const char *const fitUsageText;
/// The full help.
extern const char *const fitHelpText;

} // namespace cli
