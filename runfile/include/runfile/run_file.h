#pragma once

#include "fit/reading.h"

#include <cstddef>
#include <cstdint>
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

/// How much a run file may hold. Reading stops with a runfile::Error at the first byte, line or
/// reading beyond these.
struct Limits {
    /// 4 GiB.
    std::uint64_t bytes = std::uint64_t{4} << 30;
    /// 10^8 readings, about 4 GB in memory.
    std::size_t readings = 100'000'000;
    /// 1 MiB, for the formats read a line at a time: far beyond any line of readings, and it
    /// keeps a file without line feeds from being held whole.
    std::size_t lineBytes = std::size_t{1} << 20;
};

/// Reads a run from the text of a file, in the format its content shows. Throws runfile::Error
/// naming the line and the text at fault.
RunFile parseRun(std::string_view text, const Limits &limits = {});

/// Reads the run in the file at `path`, or on standard input for "-", a piece at a time: memory
/// grows with the readings, not with the file. Throws runfile::Error when the file cannot be
/// read (missing, a directory, a read error) or holds no usable run, as parseRun does.
RunFile readRun(const std::string &path, const Limits &limits = {});

} // namespace runfile
