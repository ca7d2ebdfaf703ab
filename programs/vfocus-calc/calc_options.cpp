#include "vfocus_calc/calc_options.h"

#include "cli/option_table.h"
#include "cli/output_file.h"
#include "cli/usage_error.h"
#include "vfocus_calc/calc_option_table.h"

namespace vfocus_calc {

namespace {

constexpr const char *synopsis =
    "Usage: vfocus-calc [--json] [--check] [--plot FILE [--size WxH]]\n"
    "                   DISTANCE1 FWHM1 DISTANCE2 FWHM2 DISTANCE3 FWHM3\n";

// The help before the options and after them.
constexpr const char *description =
    "Estimate the focuser position of best focus from three readings.\n"
    "\n"
    "Each reading is a position (a whole number) and the star-image width (FWHM) measured\n"
    "there; the V-shaped model takes readings 1 and 2 below focus and reading 3 above it.\n"
    "The readings are given in the order of the vfocus window's rows and are read exactly as\n"
    "the window reads them; the widths use the decimal separator of the locale (LC_ALL,\n"
    "LC_NUMERIC or LANG).\n"
    "\n";
constexpr const char *afterOptions =
    "\n"
    "Every other argument is a reading, also one that starts with '-' (-5, -.5, -x); one\n"
    "that starts with '--' and is not an option is a usage error. A value may also follow\n"
    "its option after '=' (--plot=FILE); each option may be given once.\n"
    "\n"
    "Exit status: 0 on success, 1 when a reading is empty or cannot be used or the output\n"
    "cannot be written, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-calc 1000 5 1100 4 1400 3\n"
    "\n"
    "Full documentation: man vfocus-calc\n";

} // namespace

std::string calcUsageText()
{
    return std::string(synopsis) + cli::helpHint("vfocus-calc");
}

std::string calcHelpText()
{
    return std::string(synopsis) + description + cli::optionsHelp(calcOptionTable()) + afterOptions;
}

namespace {

// Every argument that is no option is a reading, also one that starts with a single "-" ("-5",
// "-,5", "-x"), so that the calculation names it as it would any reading that cannot be used.
// No reading starts with two, so such an argument can only be an option.
bool isReading(std::string_view argument)
{
    return !argument.starts_with("--") && argument != "-h";
}

} // namespace

CalcOptions parseCalcOptions(const std::vector<std::string> &arguments)
{
    CalcOptions options;
    const cli::CommandLine line = cli::readCommandLine(
        arguments, calcOptionTable(), isReading, [&](std::string_view, const std::string &) {
            options.check = true; // the only own option
        });
    options.action = line.action;
    if (line.action != cli::CommandLine::Action::Run)
        return options;
    options.json = line.json;
    options.plot = line.plot;
    if (line.operands.size() != focus::focusFieldsByRow.size())
        throw cli::UsageError("expected 6 readings, got " + std::to_string(line.operands.size()));
    for (std::size_t i = 0; i < line.operands.size(); ++i)
        options.texts[focus::focusFieldsByRow[i]] = line.operands[i];
    // The readings are numbers, no files; the picture is still kept off frames and run files.
    if (options.plot)
        cli::checkOutputFile(cli::plotOutput(options.plot->file), {});
    return options;
}

} // namespace vfocus_calc
