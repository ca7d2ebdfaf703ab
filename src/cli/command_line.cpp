/*
 * Reads arguments in one pass from left to right, sorting them into operands, shared options and
 * options handed to the program's own callback as they are met. The first error throws, so
 * whatever stands after it is never looked at.
 */
#include "cli/command_line.h"

#include "cli/usage_error.h"

#include <algorithm>

namespace cli {
namespace {

std::string quoted(std::string_view name)
{
    return "'" + std::string(name) + "'";
}

} // namespace

CommandLine readCommandLine(const std::vector<std::string> &arguments, const OptionTable &table,
                            OperandTest isOperand, const OwnOptionTaker &takeOwn)
{
    CommandLine line;
    PlotOptionValues plot;
    std::vector<std::string_view> given;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Tested before isOperand, which therefore never sees "--".
        if (argument == "--") {
            line.operands.insert(line.operands.end(), arguments.begin() + static_cast<long>(i) + 1,
                                 arguments.end());
            break;
        }
        if (isOperand(argument)) {
            line.operands.push_back(argument);
            continue;
        }
        // Only a long option has its value after "=": "-h=1" is no option.
        const std::size_t equals =
            argument.starts_with("--") ? argument.find('=') : std::string::npos;
        const Option *option = table.find(std::string_view(argument).substr(0, equals));
        if (option == nullptr)
            throw UsageError("unknown option " + quoted(argument));
        const bool takesValue = !option->value.empty();
        std::string value;
        // "--plot=v.svg" is looked up as "--plot" with the value "v.svg". The split is at the
        // first "=", so later ones stay in the value.
        if (equals != std::string::npos) {
            if (!takesValue)
                throw UsageError("option " + quoted(option->name) + " doesn't allow an argument");
            value = argument.substr(equals + 1);
        } else if (takesValue) {
            if (i + 1 == arguments.size())
                throw UsageError("option " + quoted(option->name) + " requires an argument");
            // The next argument is taken whatever it looks like, even "--" or another option, and
            // the loop then skips it.
            value = arguments[++i];
        }

        // Returns before the plot request is checked, so a bad --size given earlier does not block
        // the help.
        if (option->name == "--help") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (option->name == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        // Compares the table's name, not the typed one, so "-x" and its long form count as the
        // same option.
        if (std::find(given.begin(), given.end(), option->name) != given.end())
            throw UsageError("option " + quoted(option->name) + " given twice");
        given.push_back(option->name);
        if (option->name == "--json")
            line.json = true;
        else if (option->name == "--plot")
            plot.file = value;
        else if (option->name == "--size")
            plot.size = value;
        else
            takeOwn(option->name, value);
    }
    // Waits for the end of the loop because --plot and --size may come in either order.
    line.plot = readPlotRequest(plot);
    return line;
}

} // namespace cli
