#pragma once

#include "cli/command_line.h"
#include "cli/position_options.h"
#include "cli/width_option.h"

#include "fit/model.h"

#include <cstddef>
#include <optional>

#include <string>
#include <vector>

namespace vfocus_fit {

/// What the command line of vfocus-fit asks for.
struct FitOptions {
    cli::CommandLine::Action action = cli::CommandLine::Action::Run;
    /// The models to fit, in the order they are reported.
    std::vector<fit::Model> models;
    bool json = false;           ///< report as one JSON object on stdout
    bool listModels = false;     ///< --list-models: print the names --model takes
    bool rejectOutliers = false; ///< refit without the readings named outliers
    bool listRuns = false;       ///< --list-runs: list every run of the files
    /// --run N: fit run N of the files, counted from 1 over all of them in order.
    std::optional<std::size_t> run;
    std::optional<cli::PlotRequest> plot; ///< draw the readings and the fits into a file
    /// The run file; "-" for standard input.
    std::string file = "-";
    /// Every file given: the run file (several with --run or --list-runs), or the frames to
    /// measure.
    std::vector<std::string> files;
    /// The width measured on frames.
    measure::WidthKind width = measure::WidthKind::hfr;
    /// Where frames take their positions from besides their headers: --positions and
    /// --position-from-name.
    measure::PositionSources positions;
};

/// Reads the arguments (without the program name) as every companion does (readCommandLine), with
/// --model, --list-models, --reject-outliers, --list-runs, --run, --width, --positions and
/// --position-from-name besides; "-" alone is standard input. Throws UsageError.
FitOptions parseFitOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string fitUsageText();
/// The full help.
std::string fitHelpText();
/// The names --model takes, one a line, for scripts.
std::string modelListText();

} // namespace vfocus_fit
