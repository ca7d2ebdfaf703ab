/*
 * Runs cli::readCommandLine with two options of the test's own and compares what was read with an
 * expected line of text. readAndShow flattens the returned command line, or the usage error, into
 * one string, so a row needs just its arguments and that string. The rows cover both ways of
 * giving a value, the end of the options at a double dash, the early stop at help or version, and
 * the errors.
 */
#include "cli/command_line.h"
#include "cli/usage_error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct CommandLineCase {
    const char *name;
    std::vector<std::string> arguments;
    // What was read, as one line (see readAndShow), or "error: " and the usage error's message.
    std::string read;
};

void PrintTo(const CommandLineCase &row, std::ostream *out)
{
    *out << row.name;
}

// A program with one option of each kind, whose operands are "-" and what does not start with it.
constexpr cli::OptionSpec ownOptions[] = {{"--model", true}, {"--check"}};

bool isOperand(std::string_view argument)
{
    // An empty argument does not start with '-', so it counts as an operand and shows as "[]".
    return argument == "-" || !argument.starts_with('-');
}

std::string readAndShow(const std::vector<std::string> &arguments)
{
    std::string shown;
    try {
        // The callback gets the test's own options while reading is still going on, whereas json,
        // plot and the operands are taken from the returned line. Own options therefore come first
        // in the text: "--plot v.svg --size 640x400 --model all" shows as "--model=all
        // plot=v.svg@640x400 ".
        const cli::CommandLine line = cli::readCommandLine(
            arguments, ownOptions, isOperand, [&](std::string_view name, const std::string &value) {
                // Stands in for an option that refuses its value; the error has to pass through
                // readCommandLine unchanged to the catch below.
                if (value == "bad")
                    throw cli::UsageError("bad value");
                shown += std::string(name) + "=" + value + " ";
            });
        // Help and version return at once and drop what the callback has already collected.
        if (line.action == cli::CommandLine::Action::Help)
            return "help";
        if (line.action == cli::CommandLine::Action::Version)
            return "version";
        if (line.json)
            shown += "json ";
        // The size is shown whenever a plot is asked for, so a row that gives --plot successfully
        // must expect a size as well.
        if (line.plot)
            shown += "plot=" + line.plot->file + "@" + std::to_string(line.plot->size.width) + "x" +
                     std::to_string(line.plot->size.height) + " ";
        for (const std::string &operand : line.operands)
            shown += "[" + operand + "]";
    } catch (const cli::UsageError &error) {
        return "error: " + error.message();
    }
    return shown;
}

class ReadCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLineTest, ReadsOptionsAndOperands)
{
    EXPECT_EQ(readAndShow(GetParam().arguments), GetParam().read);
}

// No name generator is given here, because these names hold spaces, which GoogleTest does not take
// in a test name; PrintTo shows them instead. Expected texts keep the space that follows each
// option, as in "--model= ", and a flag of the test's own arrives with an empty value, as in
// "--check= ".
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadCommandLineTest,
    testing::Values(
        CommandLineCase{"operands in order", {"1", "", "-", "x"}, "[1][][-][x]"},
        CommandLineCase{"value in the next argument",
                        {"--plot", "v.svg", "--size", "640x400", "--model", "all"},
                        "--model=all plot=v.svg@640x400 "},
        CommandLineCase{"value after equals",
                        {"--plot=v.svg", "--size=640x400", "--model=a=b"},
                        "--model=a=b plot=v.svg@640x400 "},
        CommandLineCase{"empty value after equals", {"--model="}, "--model= "},
        CommandLineCase{
            "next argument taken whatever it is", {"--model", "--json"}, "--model=--json "},
        CommandLineCase{"flags", {"--check", "x", "--json"}, "--check= json [x]"},
        CommandLineCase{
            "double dash ends the options", {"a", "--", "--json", "--"}, "[a][--json][--]"},
        CommandLineCase{"help stops the reading", {"--help", "--frobnicate"}, "help"},
        CommandLineCase{"short help", {"x", "-h", "--plot"}, "help"},
        CommandLineCase{"version stops the reading", {"--version", "--json", "--json"}, "version"},
        CommandLineCase{"errors before help count",
                        {"--frobnicate", "--help"},
                        "error: unknown option '--frobnicate'"},
        CommandLineCase{
            "unknown option named whole", {"--frob=3"}, "error: unknown option '--frob=3'"},
        CommandLineCase{
            "an option's prefix is unknown", {"--mod", "v"}, "error: unknown option '--mod'"},
        CommandLineCase{
            "repeated flag", {"--json", "1", "--json"}, "error: option '--json' given twice"},
        CommandLineCase{"repeated in both forms",
                        {"--plot", "a.svg", "--plot=b.svg"},
                        "error: option '--plot' given twice"},
        CommandLineCase{"repeated own option",
                        {"--model=v", "--model", "v"},
                        "error: option '--model' given twice"},
        CommandLineCase{"missing value", {"--size"}, "error: option '--size' requires an argument"},
        CommandLineCase{"value given to a flag",
                        {"--json=yes"},
                        "error: option '--json' doesn't allow an argument"},
        CommandLineCase{"own option's error", {"--model", "bad"}, "error: bad value"},
        CommandLineCase{"plot checks",
                        {"--plot=v.jpg"},
                        "error: the plot file 'v.jpg' must end in .svg or .png"},
        CommandLineCase{"size without plot", {"--size=640x400"}, "error: --size needs --plot"}));

} // namespace
