#pragma once

#include "cli/plot_request.h"

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// An option of one program, besides those every companion takes: its name as typed
/// ("--model") and whether a value goes with it.
struct OptionSpec {
    std::string_view name;
    bool takesValue = false;
};

/// What a command line asks for, as far as the options every companion takes go.
struct CommandLine {
    enum class Action { Run, Help, Version };
    Action action = Action::Run;
    bool json = false;                 ///< --json
    std::optional<PlotRequest> plot;   ///< --plot FILE, --size WxH
    std::vector<std::string> operands; ///< every argument that is no option, in order
};

/// Whether a program draws plots, and so takes --plot FILE and --size WxH.
enum class PlotOptions { taken, notTaken };

/// Whether an argument before "--" is an operand rather than an option.
using OperandTest = bool (*)(std::string_view argument);

/// Takes one of the program's own options, with its value ("" for an option without one). May
/// throw UsageError for a value it cannot use.
using OwnOptionTaker = std::function<void(std::string_view name, const std::string &value)>;

/// Reads a companion's arguments (without the program's name) from left to right, the same way
/// in every companion:
/// - "--" ends the options: every later argument is an operand, and so is every earlier one that
///   `isOperand` says is one;
/// - -h or --help and --version end the reading at once, asking for the help or the version;
/// - --json, --plot FILE and --size WxH (unless `plotOptions` leaves them out: then they are
///   unknown options) are read here, the program's own `options` by `takeOwn`;
/// - an option with a value takes the next argument, or what follows "=" ("--plot=v.svg").
/// Throws UsageError for an unknown option, an option given twice, a missing value, a value
/// given to an option without one, and a plot request that readPlotRequest refuses.
CommandLine readCommandLine(const std::vector<std::string> &arguments,
                            std::span<const OptionSpec> options, OperandTest isOperand,
                            const OwnOptionTaker &takeOwn,
                            PlotOptions plotOptions = PlotOptions::taken);

} // namespace cli
