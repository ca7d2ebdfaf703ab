#pragma once

#include "cli/command_line.h"
#include "measure/frame_run.h"

#include <optional>
#include <string>
#include <vector>

namespace vfocus_measure {

/// What the command line of vfocus-measure asks for.
struct MeasureOptions {
    cli::CommandLine::Action action = cli::CommandLine::Action::Run;
    measure::WidthKind width = measure::WidthKind::hfr;
    /// --positions (one a frame, in place of the headers') and --position-from-name.
    measure::PositionSources positions;
    /// Given with --saturation, in place of the header's and the data's.
    std::optional<double> saturation;
    bool json = false;
    std::optional<std::string> starsFile;      ///< --stars FILE.csv
    std::optional<std::string> annotateFolder; ///< --annotate DIR
    std::vector<std::string> frames;
};

/// Reads the arguments (without the program name) as every companion does (readCommandLine),
/// with --width, --positions, --position-from-name, --saturation, --stars and --annotate
/// besides, and no plot (measureOptionTable). Throws UsageError, also for a run without frames,
/// positions that are not one a frame, both ways of giving positions, a pattern that cannot be
/// used, and a stars file or a picture that would be written over a frame or a run
/// (cli::checkOutputFile).
MeasureOptions parseMeasureOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string measureUsageText();
/// The full help.
std::string measureHelpText();

} // namespace vfocus_measure
