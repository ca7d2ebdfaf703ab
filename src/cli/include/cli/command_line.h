#pragma once

#include "cli/option_table.h"
#include "cli/plot_request.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// What a command line asks for, as far as the options several companions take go.
struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    bool json = false;                 ///< --json
    std::optional<PlotRequest> plot;   ///< --plot FILE, --size WxH
    std::vector<std::string> operands; ///< every argument that is no option, in order
};

/// Whether an argument before "--" is an operand rather than an option.
using OperandTest = bool (*)(std::string_view argument);

/// Takes one of the program's own options, with its value ("" for an option without one). May
/// throw UsageError for a value it cannot use.
using OwnOptionTaker = std::function<void(std::string_view name, const std::string &value)>;

/// Reads a companion's arguments (without the program's name) from left to right, the same way
/// in every companion, with the options of its `table`:
/// - "--" ends the options: every later argument is an operand, and so is every earlier one that
///   `isOperand` says is one;
/// - -h or --help and --version end the reading at once, asking for the help or the version;
/// - --json, --plot FILE and --size WxH are read here, the program's own options by `takeOwn`;
/// - an option with a value takes the next argument, or what follows "=" ("--plot=v.svg").
/// Throws UsageError for an option the table lacks, an option given twice, a missing value, a
/// value given to an option without one, and a plot request that readPlotRequest refuses.
CommandLine readCommandLine(const std::vector<std::string> &arguments, const OptionTable &table,
                            OperandTest isOperand, const OwnOptionTaker &takeOwn);

} // namespace cli
