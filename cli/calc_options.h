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

/// Reads the arguments (without the program name). An argument that starts with "-" followed by
/// a digit or `decimalSeparator` is a number, as is "-" alone; "--" ends the options.
CalcOptions parseCalcOptions(const std::vector<std::string> &arguments,
                             const std::string &decimalSeparator);

/// The one-line synopsis printed with every usage error.
extern const char *const usageText;
/// The full help.
extern const char *const helpText;

} // namespace cli
