#pragma once

#include "frame_run.h"

#include <optional>
#include <string>
#include <vector>

namespace cli {

/// What the command line of vfocus-measure asks for.
struct MeasureOptions {
    enum Action { Measure, Help, Version, UsageError };
    Action action = UsageError;
    WidthKind width = WidthKind::hfr;
    /// Given with --positions, one a frame, in place of the headers' positions.
    std::optional<std::vector<double>> positions;
    bool json = false;
    std::optional<std::string> starsFile;   ///< --stars FILE.csv
    std::optional<std::string> annotateDir; ///< --annotate DIR
    std::vector<std::string> frames;
    std::string problem; ///< for UsageError: what is wrong
};

/// Reads the arguments (without the program name). "--" ends the options.
MeasureOptions parseMeasureOptions(const std::vector<std::string> &arguments);

/// When arguments[i] is --width (or --width=NAME), reads the kind into `kind`, moves i past its
/// value and returns true; returns false for any other argument. Throws std::invalid_argument
/// with the usage error's text for a missing or unknown kind. vfocus-fit takes it too.
bool takeWidthOption(const std::vector<std::string> &arguments, std::size_t &i, WidthKind &kind);

extern const char *const measureUsageText;
extern const char *const measureHelpText;

} // namespace cli
