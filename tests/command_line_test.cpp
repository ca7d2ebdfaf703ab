/*
 * Runs cli::readCommandLine over tables of argument lists and compares what it read, turned into
 * one line of text, with the line each row expects. readAndShow does the turning for both tests:
 * results, help, version and usage errors all become strings, so a single comparison covers each
 * outcome. The parameterised test reads its rows with one shared option table. The last test uses
 * a smaller table to show that an option is known only where its table lists it.
 */
#include "cli/command_line.h"
#include "cli/usage_error.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

struct CommandLineCase {
    // Holds spaces and is only printed with the parameter; the suite is given no name generator,
    // so GoogleTest numbers its tests.
    const char *name;
    // Without the program's own name: in the first row the first argument, "1", comes back as an
    // operand.
    std::vector<std::string> arguments;
    // What was read, as one line (see readAndShow), or "error: " and the usage error's message.
    std::string read;
};

// GoogleTest finds this function through the argument's type and prints the row's name in place of
// the raw struct.
void PrintTo(const CommandLineCase &row, std::ostream *out)
{
    *out << row.name;
}

// A program with the options several take and one own option of each kind, whose operands are
// "-" and what does not start with it.
const cli::OptionTable table{.program = "vfocus-test",
                             .options = {{.name = "--model", .value = "M"},
                                         {.name = "--check"},
                                         cli::jsonOption(""),
                                         cli::plotOption(""),
                                         cli::sizeOption(""),
                                         cli::helpOption(),
                                         cli::versionOption(),
                                         cli::endOfOptions("")}};

bool isOperand(std::string_view argument)
{
    // An empty argument does not start with '-', so it is an operand and shows as "[]"; "-5" is
    // not one.
    return argument == "-" || !argument.starts_with('-');
}

// Own options are appended while the reading goes on, the shared ones and the operands afterwards
// in a fixed order. So {"--check", "x", "--json"} gives "--check= json [x]", and --model stands
// first even where it was typed last.
std::string readAndShow(const cli::OptionTable &options, const std::vector<std::string> &arguments)
{
    std::string shown;
    try {
        const cli::CommandLine line = cli::readCommandLine(
            arguments, options, isOperand, [&](std::string_view name, const std::string &value) {
                // A refusal by the program itself, thrown from inside the reading, has to reach
                // the catch below like any other usage error.
                if (value == "bad")
                    throw cli::UsageError("bad value");
                // A flag arrives with an empty value, so --check shows as "--check= ".
                shown += std::string(name) + "=" + value + " ";
            });
        // Returns without what was gathered so far: {"x", "-h", "--plot"} gives "help" and no
        // "[x]".
        if (line.action == cli::CommandLine::Action::Help)
            return "help";
        if (line.action == cli::CommandLine::Action::Version)
            return "version";
        if (line.json)
            shown += "json ";
        if (line.plot)
            shown += "plot=" + line.plot->file + "@" + std::to_string(line.plot->size.width) + "x" +
                     std::to_string(line.plot->size.height) + " ";
        for (const std::string &operand : line.operands)
            shown += "[" + operand + "]";
    } catch (const cli::UsageError &error) {
        // Drops a partly built line, so an error row expects the message alone.
        return "error: " + error.message();
    }
    // Options leave a space behind them and operands do not, hence the space at the end of
    // "--model= ".
    return shown;
}

class ReadCommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(ReadCommandLineTest, ReadsOptionsAndOperands)
{
    EXPECT_EQ(readAndShow(table, GetParam().arguments), GetParam().read);
}

// Arguments are read from left to right, so --frobnicate is an error before --help and goes unread
// after it.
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

// A program takes only the options of its table, as vfocus-measure takes no --plot.
TEST(ReadCommandLineTest, TakesOnlyTheOptionsOfItsTable)
{
    const cli::OptionTable bare{.program = "vfocus-test",
                                .options = {cli::helpOption(), cli::endOfOptions("")}};
    // A row needs at least one argument, because the failure message below calls front().
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"--plot", "v.svg"}, "error: unknown option '--plot'"},
        {{"--json"}, "error: unknown option '--json'"},
        {{"--version"}, "error: unknown option '--version'"},
        // "--" ends the options and is none itself.
        {{"--=x"}, "error: unknown option '--=x'"},
        {{"-h"}, "help"},
        {{"a", "--", "--json"}, "[a][--json]"}};
    for (const auto &[arguments, read] : cases)
        EXPECT_EQ(readAndShow(bare, arguments), read) << arguments.front();
}

} // namespace
