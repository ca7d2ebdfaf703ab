/*
 * Turns the arguments into a NightOptions and holds the usage, help and model list texts. Parsing
 * walks the arguments once, and helpers report a bad command line by throwing. parseNightOptions
 * catches those errors and returns them as a UsageError action with the problem's text, so its
 * caller only has to look at the action. The model names in the texts and messages are built from
 * fit::allModels.
 */
#include "night_options.h"

#include "plot/error.h"

#include <exception>

namespace cli {
namespace {

/// The models --model takes, "v, trend, hyperbola or parabola" with `between` and `last`.
std::string modelNames(const std::string &between, const std::string &last)
{
    std::string names;
    const auto models = fit::allModels();
    // The test for the first name comes before the one for the last, so a list of one gets no
    // separator and a list of two gets only `last`.
    for (std::size_t i = 0; i < models.size(); ++i)
        names += (i == 0                   ? ""
                  : i + 1 == models.size() ? last
                                           : between) +
                 std::string(fit::modelName(models[i]));
    return names;
}

// Shared by the usage and help texts, so both show the same command line. It ends in a line break,
// which both rely on.
std::string synopsis()
{
    return "Usage: vfocus-night [--model " + modelNames("|", "|") +
           "] [--reference FILTER]\n"
           "                    [--json] [--plot FILE [--size WxH]] FILE...\n"
           "       vfocus-night --list-models\n";
}

// Starts from fresh options, so files and settings read before the problem are dropped; only the
// action and the problem are meaningful to the caller.
NightOptions usageError(std::string problem)
{
    NightOptions options;
    options.action = NightOptions::UsageError;
    options.problem = std::move(problem);
    return options;
}

/// A command line that cannot be used, thrown while it is read.
class UsageProblem : public std::exception {
public:
    explicit UsageProblem(std::string message) : message_(std::move(message)) {}
    // The pointer is into message_, so it lives only as long as the exception; usageError copies
    // the text within the handler.
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// The value of an option written "--name VALUE" or "--name=VALUE", moving i past it; nothing
/// when arguments[i] is not that option. Throws UsageProblem(missing) when the value is absent.
std::optional<std::string> optionValue(const std::vector<std::string> &arguments, std::size_t &i,
                                       const std::string &name, const std::string &missing)
{
    const std::string &argument = arguments[i];
    // Searching backwards from position 0 can only match at the start. For "--model=v" the value
    // begins at 7 + 1 = 8, giving "v"; "--model=" gives an empty value, which counts as present
    // and is left to the caller to judge.
    if (argument.rfind(name + "=", 0) == 0)
        return argument.substr(name.size() + 1);
    if (argument != name)
        return std::nullopt;
    if (i + 1 == arguments.size())
        throw UsageProblem(missing);
    // The next argument is the value whatever it looks like: "--reference --json" names a filter
    // "--json". Moving i here makes the caller's loop go on after the value.
    return arguments[++i];
}

} // namespace

std::string nightModelListText()
{
    // Separators stand only between names, so the last line needs its own line break.
    return modelNames("\n", "\n") + '\n';
}

std::string nightUsageText()
{
    return synopsis() + "Try 'vfocus-night --help' for more information.\n";
}

std::string nightHelpText()
{
    // The default model, the three sigma and the 800x500 are written out as plain text here,
    // unlike the model names, so a change to any of them must be repeated in this text.
    return synopsis() +
           "\n"
           "Fits every completed focus run of a night and reports how best focus follows the\n"
           "temperature and how far apart the filters focus. Each FILE is a run file of the\n"
           "kinds vfocus-fit reads, or '-' for standard input.\n"
           "\n"
           "Best focus is fitted against temperature as one straight line per filter, all with\n"
           "the same slope (the temperature coefficient, in steps per °C), each run weighted by\n"
           "1/sigma² of its best focus. The filter offsets are each filter's line less the\n"
           "reference filter's. A run more than three sigma off the line the other runs give is\n"
           "named as outlying. Without runs at two temperatures in one filter there is no\n"
           "coefficient, and the offsets come from the filters' weighted mean best focus.\n"
           "\n"
           "  --model M           the curve each run is fitted with (default hyperbola):\n"
           "                      " +
           modelNames(", ", " or ") +
           "\n"
           "  --list-models       print the names --model takes, one a line, and exit\n"
           "  --reference FILTER  measure the offsets from FILTER (default: the filter with\n"
           "                      the most runs, the first by name of those with as many)\n"
           "  --json              print the result, or what went wrong, as one JSON object\n"
           "  --plot FILE         also draw best focus against temperature, each filter's\n"
           "                      line and the runs with their ±sigma, into FILE, an SVG or\n"
           "                      PNG picture by its name's ending\n"
           "  --size WxH          the picture's size in pixels (default 800x500)\n"
           "  -h, --help          display this help and exit\n"
           "  --version           output version information and exit\n"
           "\n"
           "Warnings (runs that cannot be fitted, no coefficient, runs without a temperature or\n"
           "a sigma, each run's own fit warnings) go to stderr and never change the result.\n"
           "\n"
           "Exit status: 0 on success (warnings included), 1 when a FILE cannot be read or no\n"
           "run can be fitted, 2 on a usage error.\n"
           "\n"
           "Example: vfocus-night --reference L --plot night.svg night-*.json\n";
}

// Arguments are judged from left to right and the first decisive one wins: "--help" before an
// unknown option shows the help, after it the usage error stands. When --model or --reference is
// repeated, the last value counts.
NightOptions parseNightOptions(const std::vector<std::string> &arguments)
{
    NightOptions options;
    PlotOptionValues plotValues;
    bool optionsEnded = false;
    const std::string models = modelNames(", ", " or ");
    try {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string &argument = arguments[i];
            // Tested first so that after "--" even "--json" is a file. A lone "-" is a file too,
            // for standard input, and an empty argument is kept as a file name.
            if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
                options.files.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                options.action = NightOptions::Help;
                return options;
            } else if (argument == "--version") {
                options.action = NightOptions::Version;
                return options;
            } else if (argument == "--list-models") {
                options.action = NightOptions::ListModels;
                return options;
            } else if (argument == "--json") {
                // The tests below take a value. optionValue leaves i alone when the argument is
                // another option, so each test in the chain sees the same argument.
                options.json = true;
            } else if (const auto name = optionValue(arguments, i, "--model",
                                                     "option '--model' needs a model: " + models)) {
                const std::optional<fit::Model> model = fit::modelNamed(*name);
                if (!model)
                    return usageError("unknown model '" + *name + "': choose " + models);
                options.model = *model;
            } else if (const auto filter =
                           optionValue(arguments, i, "--reference",
                                       "option '--reference' needs the name of a filter")) {
                // Taken as given: the files have not been read yet, so there are no filters to
                // compare it with.
                options.reference = *filter;
            } else if (plotValues.take(arguments, i)) {
                // --plot or --size, with its value
            } else {
                return usageError("unknown option '" + argument + "'");
            }
        }
        // Waits until all arguments are read, since --size may stand before the --plot it belongs
        // to. It stays inside the try because it reports bad values by throwing plot::Error.
        options.plot = readPlotRequest(plotValues);
    } catch (const plot::Error &error) {
        return usageError(error.message());
    } catch (const UsageProblem &problem) {
        return usageError(problem.what());
    }
    // Checked after the plot values, so a bad size is reported before a missing FILE. Help,
    // version and model list have returned by now and need no file.
    if (options.files.empty())
        return usageError("no FILE given: name the files of the night's focus runs");
    // Set only once every check has passed, so the Night action implies at least one file.
    options.action = NightOptions::Night;
    return options;
}

} // namespace cli
