#pragma once

#include "calc_plot.h"
#include "focus/focus_fields.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

/// What the command line asks for.
struct CalcOptions {
    enum Action { Calculate, Help, Version, UsageError };
    Action action = UsageError;
    bool json = false;               ///< report as one JSON object on stdout
    bool check = false;              ///< warn about readings the model will misread
    std::optional<PlotRequest> plot; ///< draw the calculation into a file
    focus::TFocusTexts texts;
    std::string problem; ///< for UsageError: what is wrong
};

/// Reads the arguments (without the program name). The options are --json, --check, --help
/// (or -h), --version and "--", after which every argument is a reading. Any other argument
/// that starts with "--" is an unknown option; every other argument is a reading, even one that
/// starts with a single "-" ("-5", "-,5", "-x"), so that the calculation names it as it would
/// any reading that cannot be used.
CalcOptions parseCalcOptions(const std::vector<std::string> &arguments);

/// The one-line synopsis printed with every usage error.
extern const char *const usageText;
/// The full help.
extern const char *const helpText;

} // namespace cli
