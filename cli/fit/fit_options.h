#pragma once

#include "cli/plot_request.h"

#include "fit/model.h"

#include <optional>

#include <string>
#include <vector>

namespace cli {

/// What the command line of vfocus-fit asks for.
struct FitOptions {
    enum Action { Fit, Help, Version, ListModels, UsageError };
    Action action = UsageError;
    /// The models to fit, in the order they are reported.
    std::vector<fit::Model> models;
    bool json = false;               ///< report as one JSON object on stdout
    std::optional<PlotRequest> plot; ///< draw the readings and the fits into a file
    /// The run file; "-" for standard input.
    std::string file = "-";
    std::string problem; ///< for UsageError: what is wrong
};

/// Reads the arguments (without the program name). "--" ends the options; "-" alone is
/// standard input.
FitOptions parseFitOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string fitUsageText();
/// The full help.
std::string fitHelpText();
/// The names --model takes, one a line, for scripts and the shell's completion.
std::string modelListText();

} // namespace cli
