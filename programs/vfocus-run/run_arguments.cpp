/*
 * Turns the command line into what the program is to do, and builds the help text.
 * parseRunArguments goes once from left to right, gathering paths and at most one name pattern.
 * The first help, version or error it meets is returned at once, without what was gathered, so
 * "--help" wins over a mistake after it but not over one before it.
 */
#include "vfocus_run/run_arguments.h"

#include "vfocus_run/run_option_table.h"

#include <QFile>

#include <string_view>

namespace vfocus_run {

const char *const runUsageText =
    "Usage: vfocus-run [--position-from-name REGEX] [FILE | FOLDER | FRAME...]\n"
    "Try 'vfocus-run --help' for more information.\n";

namespace {

// The help before the options.
constexpr const char *description =
    "Usage: vfocus-run [--position-from-name REGEX] [FILE | FOLDER | FRAME...]\n"
    "\n"
    "Shows a focus run in a window: the plot of its fitted curve beside the table of its\n"
    "readings, and best focus with its standard error and R². Leaving a reading out of the\n"
    "fit, or choosing another model, fits the run again at once.\n"
    "  FILE    a run file, in any format vfocus-fit reads\n"
    "  FOLDER  a folder of frames: each is measured, and so is every new frame saved into it\n"
    "          while the window watches it\n"
    "  FRAME   frames to measure as vfocus-fit measures them: FITS or camera raw files\n"
    "Files can also be opened from the window, or dropped onto it. A frame without a\n"
    "position is measured all the same: type its position into the table.\n"
    "\n";

} // namespace

std::string runHelpText()
{
    return description + cli::optionsHelp(runOptionTable());
}

namespace {

constexpr std::string_view patternOption = "--position-from-name";

RunArguments usageError(std::string problem)
{
    // Filled by position, in the order action, paths, problem, positions; reordering the struct's
    // members would break this and the returns below.
    return {RunArguments::UsageError, {}, std::move(problem), {}};
}

} // namespace

RunArguments parseRunArguments(const std::vector<std::string> &arguments)
{
    RunArguments parsed;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // Only the first "--" is dropped. After it, "--help" or another "--" is a path.
        if (!optionsEnd && argument == "--") {
            optionsEnd = true;
        } else if (!optionsEnd && (argument == patternOption ||
                                   argument.starts_with(std::string(patternOption) + "="))) {
            // A second pattern is refused even if it equals the first.
            if (parsed.positions.fromName)
                return usageError("option '--position-from-name' given twice");
            std::string pattern;
            // The text after "=" may be empty. In the separate form the next argument is the
            // pattern whatever it looks like, even "--", and ++i keeps it from being read again as
            // an option or a path.
            if (argument != patternOption)
                pattern = argument.substr(patternOption.size() + 1);
            else if (i + 1 < arguments.size())
                pattern = arguments[++i];
            else
                return usageError("option '--position-from-name' requires an argument");
            try {
                // The pattern is built here, so that one that cannot be used is a usage error
                // before any window opens.
                parsed.positions.fromName.emplace(pattern);
            } catch (const measure::NamePatternError &error) {
                return usageError(error.message());
            }
        } else if (!optionsEnd && argument.size() > 1 && argument.front() == '-') {
            // Its other options take no value: "--help=1" is no option.
            const cli::Option *option = runOptionTable().find(argument);
            // An option that the table knows but neither test here names also ends as unknown.
            if (option != nullptr && option->name == "--help")
                return {RunArguments::Help, {}, {}, {}};
            if (option != nullptr && option->name == "--version")
                return {RunArguments::Version, {}, {}, {}};
            return usageError("unknown option '" + argument + "'");
        } else {
            // File names are bytes in the file system's encoding, not necessarily UTF-8.
            parsed.paths << QFile::decodeName(QByteArray::fromStdString(argument));
        }
    }
    return parsed;
}

} // namespace vfocus_run
