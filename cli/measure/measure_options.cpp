/*
 * Turns the arguments of vfocus-measure into one MeasureOptions value. Options with a value go
 * through valueOf, which accepts both spellings and advances the index when the value is a
 * separate argument. Missing values and unknown widths travel as std::invalid_argument up to the
 * parser, which turns them into a usage error; the number of frames and positions is checked after
 * the loop. The width option is parsed by a function that parseFitOptions calls as well.
 */
#include "measure_options.h"

#include <stdexcept>

namespace cli {

const char *const measureUsageText =
    "Usage: vfocus-measure [--width hfr|fwhm] [--positions P1,P2,...] [--json]\n"
    "                      [--stars FILE.csv] [--annotate DIR] FRAME...\n"
    "Try 'vfocus-measure --help' for more information.\n";

const char *const measureHelpText =
    "Usage: vfocus-measure [--width hfr|fwhm] [--positions P1,P2,...] [--json]\n"
    "                      [--stars FILE.csv] [--annotate DIR] FRAME...\n"
    "\n"
    "Measures the stars of each frame of a focus run, FITS (also fpack-compressed) or camera\n"
    "raw (CR2, CR3, NEF, ARW, DNG, ...), and prints the run for vfocus-fit: CSV with the\n"
    "header position,width,error,stars,temperature,file, one line a frame in the order given.\n"
    "The width is the median over the frame's accepted stars, its error their robust spread\n"
    "over the square root of their number. Positions come from the header's FOCUSPOS (else\n"
    "FOCPOS), temperatures from FOCUSTEM (else FOCTEMP).\n"
    "\n"
    "  --width hfr|fwhm      the width: the half-flux radius (default), or the FWHM of a\n"
    "                        fitted Moffat profile, both in pixels\n"
    "  --positions P1,P2,... the frames' focuser positions, one a frame, in place of the\n"
    "                        headers'\n"
    "  --json                every figure of every frame as one JSON object\n"
    "  --stars FILE.csv      also write every star's measurements into FILE.csv\n"
    "  --annotate DIR        also draw each frame, scaled down, into DIR/NAME.png, accepted\n"
    "                        stars circled in green, rejected ones in red with the reason's\n"
    "                        letter: S saturated, E at the edge, B blended, T too small (hot\n"
    "                        pixel, cosmic ray), F too faint\n"
    "  -h, --help            display this help and exit\n"
    "  --version             output version information and exit\n"
    "\n"
    "A frame where no star can be measured is named on stderr and left out.\n"
    "\n"
    "Exit status: 0 on success, 1 when a frame cannot be read, has no position, or no frame\n"
    "has a star that can be measured, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-measure focus_*.fits | vfocus-fit --model hyperbola\n";

namespace {

// Returns fresh options holding just the action and the message, dropping what was parsed so far.
MeasureOptions usageError(std::string problem)
{
    MeasureOptions options;
    options.action = MeasureOptions::UsageError;
    options.problem = std::move(problem);
    return options;
}

/// The value of an option given as "--name VALUE" or "--name=VALUE"; nothing when `argument`
/// is not that option. Throws std::invalid_argument when the value is missing.
std::optional<std::string> valueOf(const std::string &name,
                                   const std::vector<std::string> &arguments, std::size_t &i)
{
    const std::string &argument = arguments[i];
    if (argument == name) {
        // Checked before the increment, which would otherwise index past the last argument.
        if (i + 1 == arguments.size())
            throw std::invalid_argument("option '" + name + "' requires an argument");
        // Leaves i on the value, so the caller's loop goes on behind it. The value is taken as it
        // stands, even when it starts with "-".
        return arguments[++i];
    }
    // The equals sign is part of the comparison, so a longer option that merely starts with the
    // same letters does not match. "--width=fwhm" is cut after 7 + 1 characters and gives "fwhm";
    // i stays put, as the value is in the same argument. "--width=" gives an empty text, which
    // still counts as a value.
    if (argument.rfind(name + "=", 0) == 0)
        return argument.substr(name.size() + 1);
    return std::nullopt;
}

} // namespace

// Returns false, with i and kind untouched, when the argument is another option, so a parser can
// try it as one link of its else-if chain. Callers must be ready for std::invalid_argument when
// the value is missing or names no width.
bool takeWidthOption(const std::vector<std::string> &arguments, std::size_t &i, WidthKind &kind)
{
    const std::optional<std::string> name = valueOf("--width", arguments, i);
    if (!name)
        return false;
    const std::optional<WidthKind> named = widthKindNamed(*name);
    if (!named)
        throw std::invalid_argument("unknown width '" + *name + "': choose hfr or fwhm");
    // Written after the name has been recognized, so a failed call leaves the caller's width as it
    // was. A repeated --width overrides the earlier one.
    kind = *named;
    return true;
}

MeasureOptions parseMeasureOptions(const std::vector<std::string> &arguments)
{
    MeasureOptions options;
    bool optionsEnded = false;
    try {
        for (std::size_t i = 0; i < arguments.size(); ++i) {
            const std::string &argument = arguments[i];
            // The size test covers both the empty argument and a lone "-", which are taken as
            // frames. After "--" the remaining arguments are frames too, so a file named "--json"
            // can be given.
            if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
                options.frames.push_back(argument);
            } else if (argument == "--") {
                optionsEnded = true;
            } else if (argument == "--help" || argument == "-h") {
                // Leaves before the checks below the loop, so --help works without a frame on the
                // command line.
                options.action = MeasureOptions::Help;
                return options;
            } else if (argument == "--version") {
                options.action = MeasureOptions::Version;
                return options;
            } else if (argument == "--json") {
                options.json = true;
            } else if (takeWidthOption(arguments, i, options.width)) {
            } else if (const auto text = valueOf("--positions", arguments, i)) {
                // The result is stored first and tested afterwards, as an empty result marks text
                // that is not a list of numbers. The message quotes the text as typed.
                options.positions = positionsFrom(*text);
                if (!options.positions)
                    return usageError("--positions takes numbers separated by commas, not '" +
                                      *text + "'");
            } else if (const auto file = valueOf("--stars", arguments, i)) {
                options.starsFile = *file;
            } else if (const auto dir = valueOf("--annotate", arguments, i)) {
                options.annotateDir = *dir;
            } else {
                // The helpers above have each declined the argument without moving i, so it is
                // still the option as typed.
                return usageError("unknown option '" + argument + "'");
            }
        }
    } catch (const std::invalid_argument &problem) {
        return usageError(problem.what());
    }
    // Comes before the count check, so --positions without frames is answered with the missing
    // frames rather than with a mismatch.
    if (options.frames.empty())
        return usageError("no frames: give the FITS or raw files of the focus run");
    // Possible only after the loop, as --positions may stand before or after the frames.
    // "--positions 100,200 a.fits" stops here with 2 positions for 1 frame; equal counts are what
    // lets each position stand for one frame.
    if (options.positions && options.positions->size() != options.frames.size())
        return usageError("--positions gives " + std::to_string(options.positions->size()) +
                          " positions for " + std::to_string(options.frames.size()) +
                          " frames; give one a frame");
    // Reached when the loop and both checks found no problem, so this action comes with at least
    // one frame.
    options.action = MeasureOptions::Measure;
    return options;
}

} // namespace cli
