#pragma once

#include "cli/command_line.h"

#include "fit/model.h"

#include <optional>
#include <string>
#include <vector>

namespace vfocus_night {

/// What the command line of vfocus-night asks for.
struct NightOptions {
    cli::CommandLine::Action action = cli::CommandLine::Action::Run;
    bool listModels = false; ///< --list-models: print the names --model takes
    /// The model every completed run is fitted with.
    fit::Model model = fit::defaultModel;
    /// The filter the offsets are measured from; by default the one with the most runs.
    std::optional<std::string> reference;
    /// The one optical train whose runs are fitted; by default each train on its own.
    std::optional<std::string> train;
    bool json = false;                    ///< report as one JSON object on stdout
    std::optional<cli::PlotRequest> plot; ///< draw best focus against temperature and time
    /// The sources of the night's runs, in the order given; "-" is standard input.
    std::vector<std::string> files;
};

/// Reads the arguments (without the program name) as every companion does (readCommandLine), with
/// --model, --reference, --train and --list-models besides; "-" alone is standard input. Throws
/// UsageError, also for a picture that would be written over a file of the night or another
/// run or frame (cli::checkOutputFile).
NightOptions parseNightOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string nightUsageText();
/// The full help.
std::string nightHelpText();
/// The names --model takes, one a line, for scripts.
std::string nightModelListText();

} // namespace vfocus_night
