#pragma once

#include "measure/frame_positions.h"

#include <QStringList>

#include <string>
#include <vector>

namespace vfocus_run {

/// What the command line of vfocus-run asks for.
struct RunArguments {
    enum Action { Open, Help, Version, UsageError };
    Action action = Open;
    /// What to open: a run file, frames or a folder; none for an empty window.
    QStringList paths;
    /// What is wrong, for a usage error.
    std::string problem;
    /// --position-from-name: frames whose headers give no position take it from their names.
    measure::PositionSources positions;
};

/// Reads the arguments after the program's name: the options of runOptionTable (-h/--help,
/// --version, --position-from-name REGEX, and "--", after which every argument is a path), and
/// paths. Any other argument starting with "-" is a usage error, and so is a pattern that
/// cannot be used.
RunArguments parseRunArguments(const std::vector<std::string> &arguments);

/// The synopsis printed with a usage error.
extern const char *const runUsageText;
/// The full help.
std::string runHelpText();

} // namespace vfocus_run
