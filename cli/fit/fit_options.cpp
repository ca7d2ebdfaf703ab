/*
 * Turns the arguments of vfocus-fit into one FitOptions value, whose action tells the caller what
 * to do. A single pass sorts arguments into file names and options; the checks that need the whole
 * command line follow it. Problems found here, and the exceptions thrown by the width and plot
 * helpers, come back as a UsageError action with its message.
 */
#include "fit_options.h"

#include "measure_options.h"
#include "plot/error.h"

#include <stdexcept>

#include <optional>

namespace cli {

const char *const fitUsageText =
    "Usage: vfocus-fit [--model v|trend|hyperbola|parabola|all] [--json]\n"
    "                  [--plot FILE [--size WxH]] [FILE | [--width hfr|fwhm] FRAME...]\n"
    "Try 'vfocus-fit --help' for more information.\n";

const char *const fitHelpText =
    "Usage: vfocus-fit [--model v|trend|hyperbola|parabola|all] [--json]\n"
    "                  [--plot FILE [--size WxH]] [FILE | [--width hfr|fwhm] FRAME...]\n"
    "\n"
    "Fits a curve through a focus run of any length and reports the focuser position of best\n"
    "focus, its standard error and R². The run is read from FILE, or from standard input when\n"
    "FILE is absent or '-', in either format, told apart by content:\n"
    "  - lines of position, width and optionally the width's error, separated by commas,\n"
    "    semicolons, tabs or spaces, with '.' as the decimal point (with semicolons ',' too);\n"
    "    blank lines and lines starting with '#' are skipped, and so is a header line;\n"
    "  - a N.I.N.A. autofocus report (JSON), or its {\"Response\": ...} envelope.\n"
    "Given FITS or camera raw frames instead, it measures their stars as vfocus-measure does\n"
    "and fits the run they make.\n"
    "When every reading has an error, readings are weighted by 1/error².\n"
    "\n"
    "  --model M    the curve to fit (default v):\n"
    "                 v          two lines of equal and opposite slope; best focus halfway\n"
    "                            between their zero-width crossings\n"
    "                 trend      two lines with slopes of their own; best focus where they meet\n"
    "                 hyperbola  w = a*sqrt(1 + ((x - c)/b)^2); best focus c\n"
    "                 parabola   w = p0 + p1*x + p2*x^2; best focus -p1/(2*p2)\n"
    "                 all        each of the four, in that order\n"
    "  --width hfr|fwhm  the width measured on frames: half-flux radius (default) or FWHM\n"
    "  --json       print the result, or what went wrong, as one JSON object on stdout\n"
    "  --plot FILE  also draw the readings, each fitted curve and its best focus with the\n"
    "               ±sigma band into FILE, an SVG or PNG picture by its name's ending\n"
    "  --size WxH   the picture's size in pixels (default 800x500)\n"
    "  -h, --help   display this help and exit\n"
    "  --version    output version information and exit\n"
    "\n"
    "Warnings (focus not bracketed, few readings on a side, R² below 0.9, outlying readings)\n"
    "go to stderr and never change the result.\n"
    "\n"
    "Exit status: 0 on success (warnings included), 1 when the run cannot be used or a fit\n"
    "cannot be made, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-fit --model hyperbola run.csv\n";

namespace {

// Starts from fresh options, so nothing parsed before the problem reaches the caller.
FitOptions usageError(std::string problem)
{
    FitOptions options;
    options.action = FitOptions::UsageError;
    options.problem = std::move(problem);
    return options;
}

// Widens a single name to a list, so that the caller treats "all" and one model alike: "all"
// copies fit::allModels in its order, "v" gives a list of one. An unknown name gives nullopt
// rather than an empty list.
std::optional<std::vector<fit::Model>> modelsNamed(const std::string &name)
{
    if (name == "all")
        return std::vector<fit::Model>(fit::allModels.begin(), fit::allModels.end());
    if (const std::optional<fit::Model> model = fit::modelNamed(name))
        return std::vector<fit::Model>{*model};
    return std::nullopt;
}

} // namespace

FitOptions parseFitOptions(const std::vector<std::string> &arguments)
{
    FitOptions options;
    // The default holds until a --model replaces it.
    options.models = {fit::Model::v};
    std::vector<std::string> files;
    PlotOptionValues plotValues;
    bool optionsEnded = false;
    try {
        // Options that take a separate value move i onto that value, and the loop's own increment
        // then steps past it. For "--model v run.csv" i goes from 0 to 1 inside the body, and the
        // next turn sees run.csv.
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string &argument = arguments[i];
            // This test comes first, so after "--" even "--json" is a file name. A lone "-" and an
            // empty argument count as file names too.
            if (optionsEnded || argument == "-" || argument.empty() || argument[0] != '-') {
                files.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // Returns at once: arguments after --help are not looked at and the plot values
                // are not checked, whereas a problem earlier on the line has already been
                // reported.
                options.action = FitOptions::Help;
                return options;
            } else if (argument == "--version") {
                options.action = FitOptions::Version;
                return options;
            } else if (argument == "--json") {
                options.json = true;
            } else if (argument == "--model" || argument.rfind("--model=", 0) == 0) {
                std::string name;
                if (argument == "--model") {
                    // The bound is checked before the increment below, which would otherwise read
                    // past the end of the arguments.
                    if (i + 1 == arguments.size())
                        return usageError("option '--model' needs a model: v, trend, hyperbola, "
                                          "parabola or all");
                    name = arguments[++i];
                } else {
                    // 8 is the length of "--model=". With nothing after the equals sign substr
                    // yields an empty name, which goes through the same lookup as other names.
                    name = argument.substr(8);
                }
                const auto models = modelsNamed(name);
                if (!models)
                    return usageError("unknown model '" + name +
                                      "': choose v, trend, hyperbola, parabola or all");
                // Assigned, not appended: "--model v --model trend" fits trend alone.
                options.models = *models;
            } else if (takeWidthOption(arguments, i, options.width)) {
            } else if (plotValues.take(arguments, i)) {
                // --plot or --size, with its value
            } else {
                return usageError("unknown option '" + argument + "'");
            }
        }
        // Has to wait for the end of the loop, because --size may stand before the --plot it
        // needs. It stays inside the try so that a bad file name or size becomes a usage error.
        options.plot = readPlotRequest(plotValues);
    } catch (const plot::Error &error) {
        return usageError(error.message());
    } catch (const std::invalid_argument &error) {
        // Reached from takeWidthOption, which throws this type for a missing or unknown width.
        return usageError(error.what());
    }
    // Without file names the member keeps its default "-", standard input. The first name is
    // copied here before the list is moved away below.
    if (!files.empty())
        options.file = files.front();
    options.files = std::move(files);
    // Set last, once the checks have passed; until then the action is still the default
    // UsageError.
    options.action = FitOptions::Fit;
    return options;
}

} // namespace cli
