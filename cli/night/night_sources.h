#pragma once

#include "fit/reading.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace cli {

/// One focus run found in a source of the night.
struct SourceRun {
    /// The source as messages name it: the file as given, or "<stdin>".
    std::string source;
    /// Its place among every run of the night's sources, from 1.
    std::size_t number = 0;
    /// When it was made, in the writer's own form; nothing when the source does not say.
    std::optional<std::string> time;
    std::optional<std::string> filter;
    /// °C
    std::optional<double> temperature;
    /// False for a run its writer stopped before the end, which is listed but not fitted.
    bool completed = true;
    std::vector<fit::Reading> readings;
    /// What the source says about the run, such as readings skipped.
    std::vector<fit::Note> warnings;
    /// The best focus the writer itself found, where it gives one.
    std::optional<double> writerFocus;
};

/// The runs in `file` ("-" for standard input), numbered from 1 in their order there. Throws
/// runfile::Error, not yet located in the file, when it cannot be read.
std::vector<SourceRun> readSourceRuns(const std::string &file);

} // namespace cli
