#pragma once

#include "cli/source_log.h"
#include "fit/reading.h"
#include "fit/readings.h"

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
    fit::Readings readings;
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

/// The runs in `source`: a file of any format runfile reads ("-" for standard input), or a
/// folder of N.I.N.A. autofocus reports, each a run named by its file in the folder
/// ("reports/2.json"). A folder's reports are its files ending in ".json" (in any case), but for
/// hidden ones; its other files and folders are none of the night's business and are passed over.
/// Its runs are in the order of their Timestamps when every report has one, else in the order of
/// their file names. Throws SourceError for a file that cannot be read, a folder without
/// reports, and a ".json" file in a folder that is not a N.I.N.A. report.
Source readSource(const std::string &source);

} // namespace cli
