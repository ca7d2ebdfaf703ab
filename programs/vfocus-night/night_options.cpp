/*
 * Turns the command line of vfocus-night into a NightOptions and builds the texts the program
 * shows about itself. The shared command line reader walks the arguments with the option table, a
 * test that tells files from options, and a callback that stores option values as they come. What
 * the reader gathers itself, such as the plot request, is copied over afterwards, and the checks
 * that need several options together run last. The usage and help texts start from the same
 * synopsis.
 */
#include "vfocus_night/night_options.h"

#include "cli/option_table.h"
#include "cli/output_file.h"
#include "cli/usage_error.h"
#include "vfocus_night/night_option_table.h"

#include <string_view>

namespace vfocus_night {
namespace {

std::string synopsis()
{
    return "Usage: vfocus-night [--model " + nightModelNames("|", "|") +
           "] [--reference FILTER]\n"
           "                    [--train NAME] [--json] [--plot FILE [--size WxH]] FILE...\n"
           "       vfocus-night --list-models\n";
}

// "-" alone is standard input; every other argument that starts with "-" is an option.
bool isRunFile(std::string_view argument)
{
    // An empty argument has no leading '-', so it counts as a file too.
    return argument == "-" || !argument.starts_with('-');
}

// The help before the options and after them.
constexpr const char *description =
    "\n"
    "Fits every completed focus run of a night and reports how best focus follows the\n"
    "temperature and how far apart the filters focus. Each FILE is a run file of the\n"
    "kinds vfocus-fit reads, or '-' for standard input: delimited text or a N.I.N.A.\n"
    "report (one run each), or an Ekos Analyze log, a CCDciel session log or a KStars\n"
    "focus log with every run of the night; a KStars focus log gives each run's best\n"
    "focus without readings, and that is used, with no sigma. A FILE that is a folder\n"
    "gives every N.I.N.A. report in it (its files ending in .json), in the order of\n"
    "their Timestamps, or of their names when one has none; its other files are\n"
    "passed over.\n"
    "\n"
    "Best focus is fitted against temperature as one straight line per filter, all with\n"
    "the same slope (the temperature coefficient, in steps per °C), each run weighted by\n"
    "1/sigma² of its best focus. The filter offsets are each filter's line less the\n"
    "reference filter's. A run further off the line the other runs give than a night on\n"
    "the line puts a run once in a hundred nights (Student's t, Bonferroni over the\n"
    "runs) is outlying, and left out. Without runs at two temperatures in one filter\n"
    "there is no coefficient, and the offsets come from the filters' weighted mean best\n"
    "focus. Runs of different optical trains (focusers) are fitted each train on its\n"
    "own.\n"
    "\n";
constexpr const char *afterOptions =
    "\n"
    "Warnings (runs that cannot be fitted, no coefficient, runs without a temperature or\n"
    "a sigma, each run's own fit warnings) go to stderr and never change the result.\n"
    "\n"
    "Exit status: 0 on success (warnings included), 1 when a FILE cannot be read or no\n"
    "run can be fitted, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-night --reference L --plot night.svg night-*.json\n";

} // namespace

std::string nightModelListText()
{
    return nightModelNames("\n", "\n") + '\n';
}

std::string nightUsageText()
{
    return synopsis() + cli::helpHint("vfocus-night");
}

std::string nightHelpText()
{
    // The option list is built from the same table the parser reads, so the two agree; the
    // synopsis is written by hand and has to be changed along with the table.
    return synopsis() + description + cli::optionsHelp(nightOptionTable()) + afterOptions;
}

NightOptions parseNightOptions(const std::vector<std::string> &arguments)
{
    NightOptions options;
    // The callback writes straight into `options` while the reader is still walking the arguments,
    // so nothing in it may depend on an option that could come later.
    const cli::CommandLine line = cli::readCommandLine(
        arguments, nightOptionTable(), isRunFile,
        [&](std::string_view option, const std::string &value) {
            if (option == "--list-models") {
                options.listModels = true;
            } else if (option == "--reference") {
                options.reference = value;
            } else if (option == "--train") {
                options.train = value;
            } else {
                // The last branch takes whatever option was not matched above and reads its value
                // as a model name. A new option that reaches this callback needs its own branch
                // before this one.
                const std::optional<fit::Model> model = fit::modelNamed(value);
                if (!model)
                    throw cli::UsageError("unknown model '" + value + "': choose " +
                                          nightModelNames(", ", " or "));
                options.model = *model;
            }
        });
    options.action = line.action;
    options.json = line.json;
    options.plot = line.plot;
    options.files = line.operands;
    // Listing the models needs no input, and neither does an action other than Run, so a missing
    // FILE is an error only when there is a night to fit.
    if (options.files.empty() && !options.listModels &&
        options.action == cli::CommandLine::Action::Run)
        throw cli::UsageError("no FILE given: name the files of the night's focus runs");
    // The plot's file is checked here, with the input files at hand, so that a bad name is
    // reported while parsing and not after the fitting.
    if (options.action == cli::CommandLine::Action::Run && options.plot)
        cli::checkOutputFile(cli::plotOutput(options.plot->file), {options.files, "files", true});
    return options;
}

} // namespace vfocus_night
