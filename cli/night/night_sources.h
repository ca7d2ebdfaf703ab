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
    /// Its place among the runs of its source, from 1; in the night's report, among every run
    /// of the night's sources.
    std::size_t number = 0;
    /// When it started, as its source gives it, with the time zone where it names one;
    /// nothing when the source does not say.
    std::optional<std::string> time;
    std::optional<std::string> filter;
    /// °C
    std::optional<double> temperature;
    /// False for a run its writer stopped before the end, which is listed but not fitted.
    bool completed = true;
    /// None for a source that keeps only each run's result.
    std::vector<fit::Reading> readings;
    /// What the source says about the run, such as readings left out.
    std::vector<fit::Note> warnings;
    /// The best focus the writer itself found, where it gives one.
    std::optional<double> writerFocus;
};

/// What one source holds.
struct Source {
    /// Its runs in their order there, numbered from 1.
    std::vector<SourceRun> runs;
    /// About the source as a whole, located ("night.analyze:12: ...").
    std::vector<std::string> warnings;
};

/// The runs in `file` ("-" for standard input). Throws runfile::Error, not yet located in the
/// file, when it cannot be read.
Source readSource(const std::string &file);

} // namespace cli
