#pragma once

#include "cli/command_line.h"
#include "focus/focus_fields.h"
#include "vfocus_calc/calc_plot.h"

#include <optional>
#include <string>
#include <vector>

namespace vfocus_calc {

/// What the command line asks for.
struct CalcOptions {
    cli::CommandLine::Action action = cli::CommandLine::Action::Run;
    bool json = false;                    ///< report as one JSON object on stdout
    bool check = false;                   ///< warn about readings the model will misread
    std::optional<cli::PlotRequest> plot; ///< draw the calculation into a file
    focus::TFocusTexts texts;
};

/// Reads the arguments (without the program name) as every companion does (readCommandLine), with
/// --check besides. Any other argument that starts with "--" is an unknown option; every other
/// argument is a reading, even one that starts with a single "-" ("-5", "-,5", "-x"), so that the
/// calculation names it as it would any reading that cannot be used. Throws UsageError, also for
/// a picture that would be written over a frame or a run (cli::checkOutputFile).
CalcOptions parseCalcOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string calcUsageText();
/// The full help.
std::string calcHelpText();

} // namespace vfocus_calc
