#pragma once

#include "vfocus_calc/calc_plot.h"
#include "cli/command_line.h"
#include "focus/focus_fields.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

/// What the command line asks for.
struct CalcOptions {
    CommandLine::Action action = CommandLine::Action::Run;
    bool json = false;               ///< report as one JSON object on stdout
    bool check = false;              ///< warn about readings the model will misread
    std::optional<PlotRequest> plot; ///< draw the calculation into a file
    focus::TFocusTexts texts;
};

/// Reads the arguments (without the program name) as every companion does (readCommandLine), with
/// --check besides. Any other argument that starts with "--" is an unknown option; every other
/// argument is a reading, even one that starts with a single "-" ("-5", "-,5", "-x"), so that the
/// calculation names it as it would any reading that cannot be used. Throws UsageError.
CalcOptions parseCalcOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string calcUsageText();
/// The full help.
std::string calcHelpText();

} // namespace cli
