/*
 * Turns the command line of vfocus-measure into MeasureOptions and words its usage and help texts.
 * parseMeasureOptions lets cli::readCommandLine walk the arguments against the option table and
 * takes the values through a callback. Only then does it check what depends on the whole line:
 * that there are frames, the position sources against their number, and the output files against
 * the inputs. These checks come before a single frame is measured.
 */
#include "vfocus_measure/measure_options.h"

#include "cli/option_table.h"
#include "cli/output_file.h"
#include "cli/position_options.h"
#include "cli/usage_error.h"
#include "cli/width_option.h"
#include "measure/frame_marks.h"
#include "vfocus_measure/measure_option_table.h"
#include "vfocus_measure/measure_report.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace vfocus_measure {

namespace {

// Opens both the usage text and the full help. The continuation lines are indented by hand to
// stand under the first option.
constexpr const char *synopsis =
    "Usage: vfocus-measure [--width hfr|fwhm] [--positions P1,P2,...]\n"
    "                      [--position-from-name REGEX] [--saturation ADU]\n"
    "                      [--json] [--stars FILE.csv] [--annotate DIR] FRAME...\n";

// The help before the options and after them.
constexpr const char *description =
    "\n"
    "Measures the stars of each frame of a focus run, FITS (also fpack-compressed) or camera\n"
    "raw (CR2, CR3, NEF, ARW, DNG, ...), and prints the run for vfocus-fit: CSV with the\n"
    "header position,width,error,stars,temperature,file, one line a frame in the order given.\n"
    "The width is the median over the frame's accepted stars, its error their robust spread\n"
    "over the square root of their number. Positions come from the header's FOCUSPOS (else\n"
    "FOCPOS), temperatures from FOCUSTEM (else FOCTEMP). A colour camera's mosaic (a raw\n"
    "file, or a FITS frame whose BAYERPAT or FILTER is RGGB, BGGR, GRBG or GBRG) is measured\n"
    "on the means of its 2x2 windows, every width in sensor pixels.\n"
    "\n";
// The exit statuses promised here have to agree with run in main.cpp, which returns 1 when the run
// has no readings.
constexpr const char *afterOptions =
    "\n"
    "A value may also follow its option after '=' (--width=fwhm); each option may be given\n"
    "once.\n"
    "\n"
    "A frame where no star can be measured is named on stderr and left out.\n"
    "\n"
    "Exit status: 0 on success, 1 when a frame cannot be read, has no position, no frame has\n"
    "a star that can be measured, or a file cannot be written, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-measure focus_*.fits | vfocus-fit --model hyperbola\n";

} // namespace

std::string measureUsageText()
{
    return std::string(synopsis) + cli::helpHint("vfocus-measure");
}

std::string measureHelpText()
{
    // The first operand is made a std::string because two character pointers cannot be added; the
    // rest is then appended to it.
    return std::string(synopsis) + description + cli::optionsHelp(measureOptionTable()) +
           afterOptions;
}

namespace {

// "-" alone, and every argument that does not start with "-", is a frame.
bool isFrame(std::string_view argument)
{
    return argument.size() < 2 || !argument.starts_with('-');
}

/// A saturation level: a finite number, written as a number and nothing else.
double saturationFrom(const std::string &text)
{
    double value = 0;
    const char *last = text.data() + text.size();
    // from_chars ignores the locale, skips no leading space and stops at the first character that
    // does not fit. For "65000x" it reads 65000 and stops at the x, so stop differs from last and
    // the text is refused.
    const auto [stop, error] = std::from_chars(text.data(), last, value);
    // The test for a finite value is needed besides the error code, since from_chars reads "inf"
    // and "nan" without an error. A number too large for a double, such as 1e999, is caught by the
    // error code instead.
    if (text.empty() || error != std::errc() || stop != last || !std::isfinite(value))
        throw cli::UsageError("--saturation takes a number of ADU, not '" + text + "'");
    return value;
}

} // namespace

MeasureOptions parseMeasureOptions(const std::vector<std::string> &arguments)
{
    MeasureOptions options;
    // The callback fills in the options that carry a value while the arguments are being read. The
    // action, --json and the frames come back in the returned line and are copied over afterwards.
    const cli::CommandLine line =
        cli::readCommandLine(arguments, measureOptionTable(), isFrame,
                             [&](std::string_view option, const std::string &value) {
                                 if (option == "--width") {
                                     options.width = cli::widthKindFrom(value);
                                 } else if (option == "--positions") {
                                     options.positions.given = cli::givenPositionsFrom(value);
                                 } else if (option == "--position-from-name") {
                                     options.positions.fromName = cli::namePositionFrom(value);
                                 } else if (option == "--saturation") {
                                     options.saturation = saturationFrom(value);
                                 } else if (option == "--stars") {
                                     options.starsFile = value;
                                 } else {
                                     // Takes whatever no branch above has matched, which of the
                                     // table's options with a value leaves --annotate. A new
                                     // option with a value needs its own branch before this one,
                                     // or its value would end up as the picture folder.
                                     options.annotateFolder = value;
                                 }
                             });
    options.action = line.action;
    options.json = line.json;
    options.frames = line.operands;
    // Returns before the checks below, so that asking for the help without naming a frame is no
    // usage error.
    if (options.action != cli::CommandLine::Action::Run)
        return options;
    if (options.frames.empty())
        throw cli::UsageError("no frames: give the FITS or raw files of the focus run");
    // Has to wait until all arguments are read, because it needs the number of frames, which may
    // follow the position options.
    cli::checkPositionSources(options.positions, options.frames.size());
    const cli::ProgramInputs inputs{options.frames, "frames"};
    // Checked while parsing, so that a refused path costs no measuring time. The header line of
    // the star CSV goes along with the request, which the pictures below do without.
    if (options.starsFile)
        cli::checkOutputFile({"--stars", *options.starsFile, "give a file to write the stars to",
                              std::string(starsCsvHeader)},
                             inputs);
    // Every picture is checked by its own path, since the folder alone does not tell which files
    // will be written: a frame night/m1.fits drawn into out gives out/m1.png.
    if (options.annotateFolder)
        for (const std::string &picture :
             measure::pictureFiles(options.frames, *options.annotateFolder))
            cli::checkOutputFile(
                {"--annotate's picture", picture, "give a folder to draw the frames into"}, inputs);
    return options;
}

} // namespace vfocus_measure
