/*
 * Turns the argument list into one CalcOptions value and holds the usage and help texts. A single
 * pass from left to right sets flags, hands the plot options to a PlotOptionValues collector and
 * gathers the rest as readings; after it the plot request is built, then the readings are counted
 * and assigned to fields. A mistake in the arguments comes back as the UsageError action with a
 * message, not as an exception.
 */
#include "calc_options.h"

#include "plot/error.h"

#ifndef VFOCUS_HOMEPAGE
// Has to be a string literal, since helpText joins it to its neighbours by literal concatenation.
#define VFOCUS_HOMEPAGE "unknown"
#endif

namespace cli {

const char *const usageText = "Usage: vfocus-calc [--json] [--check] [--plot FILE [--size WxH]]\n"
                              "                   DISTANCE1 FWHM1 DISTANCE2 FWHM2 DISTANCE3 FWHM3\n"
                              "Try 'vfocus-calc --help' for more information.\n";

const char *const helpText =
    "Usage: vfocus-calc [--json] [--check] [--plot FILE [--size WxH]]\n"
    "                   DISTANCE1 FWHM1 DISTANCE2 FWHM2 DISTANCE3 FWHM3\n"
    "Estimate the focuser position of best focus from three readings.\n"
    "\n"
    "Each reading is a position (a whole number) and the star-image width (FWHM) measured\n"
    "there; the V-shaped model takes readings 1 and 2 below focus and reading 3 above it.\n"
    "The readings are given in the order of the vfocus window's rows and are read exactly as\n"
    "the window reads them; the widths use the decimal separator of the locale (LC_ALL,\n"
    "LC_NUMERIC or LANG).\n"
    "\n"
    "  --json       print the result, or what went wrong, as one JSON object on stdout\n"
    "  --check      also warn on stderr about readings the model will misread\n"
    "  --plot FILE  also draw the readings and the V through them into FILE, an SVG or\n"
    "               PNG picture by its name's ending (.svg, .png)\n"
    "  --size WxH   the picture's size in pixels (default 800x500)\n"
    "  -h, --help   display this help and exit\n"
    "  --version    output version information and exit\n"
    "  --           end the options; every later argument is a reading\n"
    "\n"
    "Every other argument is a reading, also one that starts with '-' (-5, -.5, -x); one\n"
    "that starts with '--' and is not an option is a usage error.\n"
    "\n"
    "Exit status: 0 on success, 1 when a reading is empty or cannot be used or the output\n"
    "cannot be written, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-calc 1000 5 1100 4 1400 3\n"
    "\n"
    "vfocus home page: <" VFOCUS_HOMEPAGE ">\n"
    "Full documentation: man vfocus-calc\n";

namespace {

// Starts from fresh options, so flags already read, --json among them, are dropped.
CalcOptions usageError(std::string problem)
{
    CalcOptions options;
    options.action = CalcOptions::UsageError;
    options.problem = std::move(problem);
    return options;
}

} // namespace

CalcOptions parseCalcOptions(const std::vector<std::string> &arguments)
{
    CalcOptions options;
    std::vector<std::string> readings;
    PlotOptionValues plotValues;
    bool optionsEnded = false;
    try {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string &argument = arguments[i];
            if (optionsEnded) {
                readings.push_back(argument);
            } else if (argument == "--") {
                // Matched before the starts_with test below, which "--" would also satisfy.
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // Returns at once, so later arguments are not looked at: "--help --bogus" asks for
                // the help, while "--bogus --help" is a usage error.
                options.action = CalcOptions::Help;
                return options;
            } else if (argument == "--version") {
                options.action = CalcOptions::Version;
                return options;
            } else if (argument == "--json") {
                options.json = true;
            } else if (argument == "--check") {
                options.check = true;
            } else if (plotValues.take(arguments, i)) {
                // --plot or --size, with its value
            } else if (argument.starts_with("--")) {
                // No reading starts with two signs, so this can only be a mistyped option.
                return usageError("unknown option '" + argument + "'");
            } else {
                readings.push_back(argument);
            }
        }
        // Inside the try so that a plot::Error becomes a usage error. It runs before the readings
        // are counted, so its message wins when both are wrong.
        options.plot = readPlotRequest(plotValues);
    } catch (const plot::Error &error) {
        return usageError(error.message());
    }
    if (readings.size() != focus::focusFieldsByRow.size())
        return usageError("expected 6 readings, got " + std::to_string(readings.size()));

    // Pairs by position, which the count check above makes valid: for "1000 5 1100 4 1400 3" the
    // first field in row order gets "1000" and the second "5".
    for (std::size_t i = 0; i < readings.size(); ++i)
        options.texts[focus::focusFieldsByRow[i]] = readings[i];
    options.action = CalcOptions::Calculate;
    return options;
}

} // namespace cli
