/*
 * Turns the arguments of vfocus-calc into a CalcOptions and holds the usage and help texts. One
 * pass from left to right sorts the arguments into flags, option values and readings. Only after
 * it are the plot request and then the number of readings checked, so a bad plot is reported
 * before a wrong count. Problems found here come back as a CalcOptions with action UsageError and
 * a message.
 */
#include "calc_options.h"

#include "plot/error.h"

namespace cli {

const char *const usageText = "Usage: vfocus-calc [--json] [--check] [--plot FILE [--size WxH]]\n"
                              "                   DISTANCE1 FWHM1 DISTANCE2 FWHM2 DISTANCE3 FWHM3\n"
                              "Try 'vfocus-calc --help' for more information.\n";

const char *const helpText =
    "Usage: vfocus-calc [--json] [--check] [--plot FILE [--size WxH]]\n"
    "                   DISTANCE1 FWHM1 DISTANCE2 FWHM2 DISTANCE3 FWHM3\n"
    "\n"
    "Estimates the focuser position of best focus from three readings, each a position\n"
    "(a whole number) and the star-image width (FWHM) measured there, with a V-shaped model:\n"
    "readings 1 and 2 lie below focus, reading 3 above it. The readings are given in the\n"
    "order of the vfocus window's rows and are read exactly as the window reads them; the\n"
    "widths use the decimal separator of the locale (LC_ALL, LC_NUMERIC or LANG).\n"
    "\n"
    "  --json       print the result, or what went wrong, as one JSON object on stdout\n"
    "  --check      also warn on stderr about readings the model will misread\n"
    "  --plot FILE  also draw the readings and the V through them into FILE, an SVG or\n"
    "               PNG picture by its name's ending (.svg, .png)\n"
    "  --size WxH   the picture's size in pixels (default 800x500)\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a reading is empty or cannot be used, 2 on a usage\n"
    "error.\n"
    "\n"
    "Example: vfocus-calc 1000 5 1100 4 1400 3\n";

namespace {

// True for whatever is to be taken as a reading: "", "-", "abc" and "-5" all pass, and so does
// "-,5" where the separator is ",". decimalSeparator must not be empty: an empty one matches after
// every "-", and "--json" would become a reading.
bool isNumberLike(const std::string &argument, const std::string &decimalSeparator)
{
    if (argument.size() < 2 || argument[0] != '-')
        return true;
    const char next = argument[1];
    return (next >= '0' && next <= '9') ||
           argument.compare(1, decimalSeparator.size(), decimalSeparator) == 0;
}

// Starts from fresh options, so flags read before the error, such as --json, are not in the
// result.
CalcOptions usageError(std::string problem)
{
    CalcOptions options;
    options.action = CalcOptions::UsageError;
    options.problem = std::move(problem);
    return options;
}

} // namespace

CalcOptions parseCalcOptions(const std::vector<std::string> &arguments,
                             const std::string &decimalSeparator)
{
    CalcOptions options;
    std::vector<std::string> readings;
    std::optional<std::string> plotFile, plotSize;
    std::optional<std::string> *valueWanted = nullptr; // for the option just read
    std::string valueOption;
    bool optionsEnded = false;
    for (const std::string &argument : arguments) {
        // Tested first, so an option's value is taken whatever it looks like: in "--plot --json"
        // the file is "--json".
        if (valueWanted) {
            *valueWanted = argument;
            valueWanted = nullptr;
        } else if (optionsEnded || isNumberLike(argument, decimalSeparator)) {
            readings.push_back(argument);
        } else if (argument == "--") {
            optionsEnded = true;
        } else if (argument == "--help") {
            // Returns at once: later arguments, missing readings or a bad plot no longer matter.
            options.action = CalcOptions::Help;
            return options;
        } else if (argument == "--version") {
            options.action = CalcOptions::Version;
            return options;
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--check") {
            options.check = true;
        } else if (argument == "--plot" || argument == "--size") {
            // A repeated option overwrites its earlier value.
            valueWanted = argument == "--plot" ? &plotFile : &plotSize;
            valueOption = argument;
        } else {
            return usageError("unknown option '" + argument + "'");
        }
    }
    if (valueWanted)
        return usageError("option '" + valueOption + "' requires an argument");
    try {
        options.plot = readPlotRequest(plotFile, plotSize);
    } catch (const plot::Error &error) {
        return usageError(error.message());
    }
    // An empty argument counts as a reading too. Equality here also keeps the loop below within
    // focusFieldsByRow.
    if (readings.size() != focus::focusFieldsByRow.size())
        return usageError("expected 6 readings, got " + std::to_string(readings.size()));

    for (std::size_t i = 0; i < readings.size(); ++i)
        options.texts[focus::focusFieldsByRow[i]] = readings[i];
    // Until this point action has kept its default, UsageError.
    options.action = CalcOptions::Calculate;
    return options;
}

} // namespace cli
