/*
 * Turns vfocus-fit's arguments into FitOptions and builds its usage, help and model-list texts.
 * cli::readCommandLine goes through the arguments by the option table and calls back for the
 * program's own options; shared ones such as --json and --plot come back in its result and are
 * copied afterwards. The synopsis, the model list and the error for an unknown model all take
 * their names from fitModelChoices, so they stay in step with the table. The clash of --list-runs
 * with --run is checked at the end.
 */
#include "vfocus_fit/fit_options.h"

#include "cli/option_table.h"
#include "cli/usage_error.h"
#include "vfocus_fit/fit_option_table.h"

#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace vfocus_fit {

namespace {

// Puts last before the final word and between before the ones in the middle: with ", " and " or ",
// the words a, b, c give "a, b or c" and a, b give "a or b". A single word comes back alone, and
// no words give an empty text.
std::string joined(const std::vector<std::string> &words, const std::string &between,
                   const std::string &last)
{
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? last : between) + words[i];
    return text;
}

// Built at run time, unlike the constant texts below, because the model names come from the fit
// library.
std::string synopsis()
{
    return "Usage: vfocus-fit [--model " + joined(fitModelChoices(), "|", "|") +
           "] [--json] [--reject-outliers]\n"
           "                  [--plot FILE [--size WxH]]\n"
           "                  [FILE | [--width hfr|fwhm] [--positions P1,P2,... |\n"
           "                          --position-from-name REGEX] FRAME...]\n"
           "       vfocus-fit --run N [options] FILE...\n"
           "       vfocus-fit --list-runs [--json] [FILE...]\n";
}

// The help before the options and after them.
constexpr const char *description =
    "\n"
    "Fits a curve through a focus run of any length and reports the focuser position of best\n"
    "focus, its standard error and R². The run is read from FILE, or from standard input when\n"
    "FILE is absent or '-', in any of these formats, told apart by content:\n"
    "  - lines of position, width and optionally the width's error, separated by commas,\n"
    "    semicolons, tabs or spaces, with '.' as the decimal point (with semicolons ',' too);\n"
    "    blank lines and lines starting with '#' are skipped, and so is a header line;\n"
    "  - a N.I.N.A. autofocus report (JSON), or its {\"Response\": ...} envelope;\n"
    "  - the log of a night's autofocus runs: an Ekos Analyze log, a CCDciel session log\n"
    "    or a KStars focus log (which keeps each run's result only, and is listed, not\n"
    "    fitted).\n"
    "Given FITS or camera raw frames instead, it measures their stars as vfocus-measure does\n"
    "and fits the run they make.\n"
    "When every reading has an error, readings are weighted by 1/error². Of a log of\n"
    "several runs, the last that completed is fitted, and the report says which.\n"
    "\n";
constexpr const char *afterOptions =
    "\n"
    "A value may also follow its option after '=' (--model=hyperbola); each option may be\n"
    "given once.\n"
    "\n"
    "Warnings (focus not bracketed, best focus outside the run, few readings on a side,\n"
    "R² below 0.9, outlying readings) go to stderr and never change the result. With\n"
    "--model all, the last line names the model the readings support best (least AICc).\n"
    "\n"
    "Exit status: 0 on success (warnings included), 1 when the run cannot be used or a fit\n"
    "cannot be made, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-fit --model hyperbola run.csv\n";

} // namespace

std::string fitUsageText()
{
    return synopsis() + cli::helpHint("vfocus-fit");
}

// The options part is made from the table that the parser uses too, so a new option there shows up
// here by itself.
std::string fitHelpText()
{
    return synopsis() + description + cli::optionsHelp(fitOptionTable()) + afterOptions;
}

// The added newline ends the line of the last name, which is "all", since --model takes that as
// well.
std::string modelListText()
{
    return joined(fitModelChoices(), "\n", "\n") + '\n';
}

namespace {

// Gives a list for one model as for all of them, so the caller handles both alike; an empty
// optional means that the name is unknown.
std::optional<std::vector<fit::Model>> modelsNamed(const std::string &name)
{
    if (name == "all")
        return std::vector<fit::Model>(fit::allModels().begin(), fit::allModels().end());
    if (const std::optional<fit::Model> model = fit::modelNamed(name))
        return std::vector<fit::Model>{*model};
    return std::nullopt;
}

// "-" alone is standard input; every other argument that starts with "-" is an option.
bool isRunFile(std::string_view argument)
{
    return argument == "-" || !argument.starts_with('-');
}

/// A run number as --run takes it: decimal digits, 1 or more.
/// A run's number from 1 up; one too large to hold is beyond every file's count of runs, and is
/// taken as the largest number, to be told so.
std::optional<std::size_t> runNumber(const std::string &text)
{
    // Checked before the conversion because from_chars stops at the first character that is no
    // digit and would read "12x" as 12. Signs and spaces are refused as well.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    std::size_t number = 0;
    // On overflow from_chars leaves number at 0, which the last line would refuse as if it were no
    // run number. The largest value gets through instead, and chooseRun then answers that there is
    // no such run.
    if (std::from_chars(text.data(), text.data() + text.size(), number).ec ==
        std::errc::result_out_of_range)
        number = std::numeric_limits<std::size_t>::max();
    // Zero in any spelling, such as "000", is refused.
    return number == 0 ? std::nullopt : std::optional(number);
}

} // namespace

FitOptions parseFitOptions(const std::vector<std::string> &arguments)
{
    FitOptions options;
    // Stands when --model is absent; a --model value replaces this list and does not add to it.
    options.models = {fit::defaultModel};
    const cli::CommandLine line =
        cli::readCommandLine(arguments, fitOptionTable(), isRunFile,
                             [&](std::string_view option, const std::string &name) {
                                 // Each branch returns, because whatever reaches the end of this
                                 // function is taken as the value of --model. A new option of the
                                 // program's own needs its branch before that point, or its value
                                 // would be looked up as a model name.
                                 if (option == "--list-models") {
                                     options.listModels = true;
                                     return;
                                 }
                                 if (option == "--width") {
                                     options.width = cli::widthKindFrom(name);
                                     return;
                                 }
                                 if (option == "--positions") {
                                     options.positions.given = cli::givenPositionsFrom(name);
                                     return;
                                 }
                                 if (option == "--position-from-name") {
                                     options.positions.fromName = cli::namePositionFrom(name);
                                     return;
                                 }
                                 if (option == "--list-runs") {
                                     options.listRuns = true;
                                     return;
                                 }
                                 if (option == "--run") {
                                     options.run = runNumber(name);
                                     if (!options.run)
                                         throw cli::UsageError("the run number '" + name +
                                                               "' is not a whole number from 1 up");
                                     return;
                                 }
                                 if (option == "--reject-outliers") {
                                     options.rejectOutliers = true;
                                     return;
                                 }
                                 const auto models = modelsNamed(name);
                                 if (!models)
                                     throw cli::UsageError("unknown model '" + name + "': choose " +
                                                           joined(fitModelChoices(), ", ", " or "));
                                 options.models = *models;
                             });
    options.action = line.action;
    options.json = line.json;
    options.plot = line.plot;
    // Tested after all arguments are read, so it does not matter which of the two options comes
    // first.
    if (options.listRuns && options.run)
        throw cli::UsageError("--list-runs lists the runs and --run fits one: give one of them");
    // How many files a run may be made of depends on what they are, which main tells.
    options.files = line.operands;
    // Repeats the first of files; without operands it keeps its initial value.
    if (!line.operands.empty())
        options.file = line.operands.front();
    return options;
}

} // namespace vfocus_fit
