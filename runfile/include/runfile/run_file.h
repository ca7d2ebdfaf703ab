#pragma once

#include "fit/reading.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runfile {

/// The formats a focus run is read from, told apart by content.
enum class Format {
    /// Lines of position, width and optionally the width's error, separated by commas,
    /// semicolons, tabs or spaces.
    delimited,
    /// A N.I.N.A. autofocus report (JSON), or its {"Response": …} envelope.
    ninaReport,
};

/// What a N.I.N.A. report says of its own fit.
struct ReportFocus {
    /// CalculatedFocusPoint.Position; nothing when absent or "NaN".
    std::optional<double> position;
    /// Fitting, such as "TRENDHYPERBOLIC"; nothing when absent.
    std::optional<std::string> fitting;
};

/// A focus run as read from a file.
struct RunFile {
    Format format = Format::delimited;
    /// The usable readings, in file order, each with its line.
    std::vector<fit::Reading> readings;
    /// Warnings about the file, such as values skipped because they were "NaN".
    std::vector<fit::Note> warnings;
    /// The report's own result, for a N.I.N.A. report.
    std::optional<ReportFocus> report;
};

/// Reads a run from the text of a file, in the format its content shows. Throws runfile::Error
/// naming the line and the text at fault.
RunFile parseRun(std::string_view text);

/// The whole content of the file at `path`, or of standard input for "-". Throws runfile::Error
/// when it cannot be read (missing, a directory, a read error).
std::string readInput(const std::string &path);

} // namespace runfile
