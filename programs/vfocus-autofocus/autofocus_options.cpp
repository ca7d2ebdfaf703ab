/*
 * Turns the command line into an AutofocusOptions and puts together the usage and help texts.
 * cli::readCommandLine walks the arguments by the option table and passes an option and its value
 * to the handler in parseAutofocusOptions, which converts the value with the small readers above
 * it and stores it in the connection, the settings or the options themselves. A value that does
 * not fit ends the parse with a cli::UsageError that quotes it. Checks that concern the whole
 * line, on operands and the --save folder, follow once the handler has seen its options.
 */
#include "vfocus_autofocus/autofocus_options.h"

#include "cli/option_table.h"
#include "cli/output_file.h"
#include "cli/usage_error.h"
#include "cli/width_option.h"
#include "fit/model.h"
#include "runfile/frame_run_writer.h"
#include "vfocus_autofocus/autofocus_option_table.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace vfocus_autofocus {

namespace {

constexpr const char *synopsis =
    "Usage: vfocus-autofocus [--host HOST] [--port N] [--camera NAME] [--focuser NAME]\n"
    "                        [--exposure S] [--step N] [--points N] [--backlash N]\n"
    "                        [--binning N] [--roi WxH] [--width hfr|fwhm] [--model M]\n"
    "                        [--timeout S] [--save DIR] [--stay] [--json] [--dry-run]\n";

constexpr const char *description =
    "\n"
    "Focuses a telescope over an INDI server: takes a focus run about the focuser's position\n"
    "with the camera, each frame approached from below, measured while the next is exposed\n"
    "and fitted again after each; extends the run a step at a time on the side that lacks\n"
    "readings until focus is bracketed, two readings beyond the vertex on each side; then\n"
    "moves to best focus, takes a check frame there and prints best focus ± sigma, the check\n"
    "frame's width beside the curve's, and every frame. Progress goes to stderr.\n"
    "\n";

constexpr const char *afterOptions =
    "\n"
    "A value may also follow its option after '=' (--step=50); each option may be given once.\n"
    "\n"
    "When the run fails (no server, no such device, several candidates, a move or an image\n"
    "that does not arrive in time, the server or a driver gone, Ctrl+C), the focuser goes back\n"
    "to where it started unless --stay.\n"
    "\n"
    "Exit status: 0 when focus is found, 1 when the run fails, 2 on a usage error.\n"
    "\n"
    "Example: vfocus-autofocus --exposure 3 --step 50 --backlash 200 --save focus-2027-01-03\n";

// The whole text must be the number: "12x" leaves the end pointer before the end of the text and
// gives nothing. So do an empty text, a leading space or "+", which from_chars does not take, and
// a number too large for long. A minus sign is accepted, so callers check the range.
std::optional<long> wholeNumber(const std::string &text)
{
    long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return number;
}

// Both bounds are included, and the message names them with the option: 70000 for --port fails
// with "--port takes a whole number from 1 to 65535, not '70000'".
long wholeNumberFrom(std::string_view option, const std::string &text, long lowest, long highest)
{
    const std::optional<long> number = wholeNumber(text);
    if (!number || *number < lowest || *number > highest)
        throw cli::UsageError(std::string(option) + " takes a whole number from " +
                              std::to_string(lowest) + " to " + std::to_string(highest) +
                              ", not '" + text + "'");
    return *number;
}

// from_chars also reads "inf" and "nan" as numbers, hence the test for a finite value. Exponents
// work too: "1e3" is 1000 seconds. Zero is refused and 86400, a whole day, is still accepted.
double secondsFrom(std::string_view option, const std::string &text)
{
    double number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(number) ||
        number <= 0 || number > 86'400)
        throw cli::UsageError(std::string(option) +
                              " takes seconds, a number above 0 and up to 86400, not '" + text +
                              "'");
    return number;
}

// Splits at the first "x": "640x480" gives 640 and 480, while "640x480x2" fails because "480x2" is
// not a whole number. Without an "x" both sides are empty and the same error covers it.
void readRegion(const std::string &text, indi_client::Connection &connection)
{
    const std::size_t x = text.find('x');
    const std::optional<long> width =
        x == std::string::npos ? std::nullopt : wholeNumber(text.substr(0, x));
    const std::optional<long> height =
        x == std::string::npos ? std::nullopt : wholeNumber(text.substr(x + 1));
    // The upper bound also keeps both casts to int below within range. The connection is written
    // only after both numbers have passed, so a bad region leaves it as it was.
    if (!width || !height || *width < 16 || *height < 16 || *width > 100'000 || *height > 100'000)
        throw cli::UsageError("--roi takes WIDTHxHEIGHT in pixels, each from 16 up, not '" + text +
                              "'");
    connection.roiWidth = static_cast<int>(*width);
    connection.roiHeight = static_cast<int>(*height);
}

// The answer is no whatever the argument, as this program has no operands. Any that still end up
// in line.operands are refused after the parse.
bool noOperand(std::string_view)
{
    return false;
}

} // namespace

std::string autofocusUsageText()
{
    return std::string(synopsis) + cli::helpHint("vfocus-autofocus");
}

std::string autofocusHelpText()
{
    return std::string(synopsis) + description + cli::optionsHelp(autofocusOptionTable()) +
           afterOptions;
}

AutofocusOptions parseAutofocusOptions(const std::vector<std::string> &arguments)
{
    AutofocusOptions options;
    // Step counts are held to the range of int although they are read as long, so the limit is the
    // same where long is wider.
    constexpr long most = std::numeric_limits<int>::max();
    const cli::CommandLine line = cli::readCommandLine(
        arguments, autofocusOptionTable(), noOperand,
        [&](std::string_view option, const std::string &value) {
            autofocus::Settings &settings = options.settings;
            if (option == "--host") {
                // The form "--host=" gives an empty value, which is refused here instead of
                // failing later as a connection.
                if (value.empty())
                    throw cli::UsageError("--host takes a host name or address, not ''");
                options.connection.host = value;
            } else if (option == "--port") {
                options.connection.port =
                    static_cast<unsigned>(wholeNumberFrom(option, value, 1, 65535));
            } else if (option == "--camera") {
                options.connection.camera = value;
            } else if (option == "--focuser") {
                options.connection.focuser = value;
            } else if (option == "--exposure") {
                settings.exposure = secondsFrom(option, value);
            } else if (option == "--step") {
                settings.step = wholeNumberFrom(option, value, 1, most);
            } else if (option == "--points") {
                settings.points = static_cast<std::size_t>(wholeNumberFrom(option, value, 5, 99));
            } else if (option == "--backlash") {
                settings.backlash = wholeNumberFrom(option, value, 0, most);
            } else if (option == "--binning") {
                options.connection.binning =
                    static_cast<int>(wholeNumberFrom(option, value, 1, 16));
            } else if (option == "--roi") {
                readRegion(value, options.connection);
            } else if (option == "--width") {
                options.width = cli::widthKindFrom(value);
            } else if (option == "--model") {
                const std::optional<fit::Model> model = fit::modelNamed(value);
                if (!model)
                    throw cli::UsageError("--model takes v, trend, hyperbola or parabola, not '" +
                                          value + "'");
                settings.model = *model;
            } else if (option == "--timeout") {
                // Rounds to the nearest millisecond instead of cutting off, so 2.5 becomes 2500
                // and a product that lands just under a whole number does not lose one. The
                // largest value, 86400 s, is 86400000 ms and fits a 32-bit long.
                const auto timeout =
                    std::chrono::milliseconds(std::lround(secondsFrom(option, value) * 1000));
                // One option sets both limits, the wait for a move and the wait for an image.
                settings.timeouts.move = settings.timeouts.image = timeout;
            } else if (option == "--save") {
                if (value.empty())
                    throw cli::UsageError("--save takes a folder, not ''");
                options.saveFolder = value;
            } else if (option == "--stay") {
                // The option takes no value, so its presence alone sets the flag; the same holds
                // for --dry-run in the branch after it.
                options.stay = true;
            } else {
                options.dryRun = true;
            }
        });
    options.action = line.action;
    options.json = line.json;
    // When the line asks for something other than a run, such as the help, the checks below do not
    // apply and the options are returned as they are.
    if (options.action != cli::CommandLine::Action::Run)
        return options;
    if (!line.operands.empty())
        throw cli::UsageError("vfocus-autofocus takes no operands, not '" + line.operands.front() +
                              "'");
    // Done while parsing, so a folder whose run.csv belongs to something else is refused before a
    // device is connected or a frame is taken. The header text passed along is that of a frame
    // run. A --dry-run with --save goes through the same check.
    if (options.saveFolder)
        cli::checkOutputFile({"--save's run", *options.saveFolder + "/run.csv",
                              "give another folder to save the run in", runfile::frameRunHeader},
                             {{}, "files"});
    return options;
}

} // namespace vfocus_autofocus
