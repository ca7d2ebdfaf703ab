#pragma once

#include "fit/reading.h"
#include "fit/readings.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace runfile {

/// The formats focus runs are read from, told apart by content.
enum class Format {
    /// Lines of position, width and optionally the width's error, separated by commas,
    /// semicolons, tabs or spaces.
    delimited,
    /// A N.I.N.A. autofocus report (JSON), or its {"Response": …} envelope.
    ninaReport,
    /// The Analyze log of KStars' Ekos (*.analyze): every autofocus run of a session.
    ekosAnalyze,
    /// The focus log of KStars' Ekos: the position each autofocus run found, without readings.
    kstarsFocusLog,
    /// A CCDciel session log (Log_*.log): its autofocus runs among everything else it did.
    ccdcielLog,
};

/// What the program that wrote a run says of its own result.
struct ReportFocus {
    /// Its best focus: N.I.N.A.'s CalculatedFocusPoint.Position (nothing when "NaN"), the last
    /// position of an Ekos run, CCDciel's POS; nothing when absent.
    std::optional<double> position;
    /// Fitting, such as "TRENDHYPERBOLIC"; nothing when absent.
    std::optional<std::string> fitting;
    /// The width it measured there (Ekos' last value, CCDciel's HFD); nothing when absent.
    std::optional<double> width;
    /// Who measured that width, as reports name it ("Ekos", "CCDciel", "KStars"); empty when
    /// there is none.
    std::string measuredBy;
};

/// A focus run as read from a file.
struct RunFile {
    Format format = Format::delimited;
    /// The usable readings, in file order, each with its line.
    fit::Readings readings;
    /// Warnings about the file, such as values skipped because they were "NaN".
    std::vector<fit::Note> warnings;
    /// The report's own result, for a N.I.N.A. report or a log's run.
    std::optional<ReportFocus> report;
};

/// One autofocus run of a file that may hold a night of them.
struct FocusRun {
    /// 1, 2, … in the order the runs start in the file.
    std::size_t number = 0;
    /// The line it starts on.
    std::size_t line = 0;
    /// When it started, as local time in ISO 8601 ("2026-12-18T22:41:07.123", the zone in
    /// timeZone when the file names it); empty when the file does not say.
    std::string time;
    std::string timeZone;
    /// Whether `time` is when the run ended, for a run whose start the log does not give.
    bool timeAtEnd = false;
    /// Empty when the file does not say.
    std::string filter;
    /// The optical train or focuser the run was made with, as its writer names it (Ekos's
    /// optical train, the focuser a KStars focus log brackets before the position); empty when
    /// the file names none, as a N.I.N.A. report never does.
    std::string train;
    std::optional<double> temperature;
    /// In file order, each with its line; none for a log of results only.
    fit::Readings readings;
    /// False for a run its program aborted.
    bool completed = true;
    /// The program's own result, when it gives one.
    std::optional<ReportFocus> result;
    /// About this run: readings left out, values skipped.
    std::vector<fit::Note> notes;
    /// Why the run cannot be used, on its line: a point of its that is not a number. Such a run
    /// is listed, without readings or result, and neither fitted nor part of a night; the file's
    /// other runs stand.
    std::optional<fit::Note> unusable;
};

/// Every run of a file; a file of one run (delimited text, a N.I.N.A. report) gives one.
struct RunLog {
    Format format = Format::delimited;
    std::vector<FocusRun> runs;
    /// About the file as a whole, such as a run that never ended.
    std::vector<fit::Note> warnings;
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
    /// The program that reads, as the messages about these limits and about what it reads
    /// name it.
    std::string program = "vfocus-fit";
};

/// Reads a run from the text of a file, in the format its content shows. Throws runfile::Error
/// naming the line and the text at fault, and for a file that holds no run or several.
RunFile parseRun(std::string_view text, const Limits &limits = {});

/// Reads the run in the file at `path`, or on standard input for "-", a piece at a time: memory
/// grows with the readings, not with the file. Throws runfile::Error when the file cannot be
/// read (missing, a directory, a read error) or holds no usable run, as parseRun does.
RunFile readRun(const std::string &path, const Limits &limits = {});

/// Every run in the text of a file, in the format its content shows. Throws runfile::Error as
/// parseRun does, but for the number of runs.
RunLog parseRuns(std::string_view text, const Limits &limits = {});

/// Every run in the file at `path`, or on standard input for "-", read as readRun reads.
RunLog readRuns(const std::string &path, const Limits &limits = {});

/// The run at `index` of `log` (below log.runs.size()) as a fit takes it, with the log's
/// warnings and the run's. Throws runfile::Error for a log of results only, whose runs have no
/// readings to fit, and for a run that cannot be used, with its reason.
RunFile runToFit(RunLog log, std::size_t index);
/// The one run of `log`, as parseRun and readRun give it. Throws runfile::Error for a log with
/// no run or several, and as runToFit does.
RunFile onlyRun(RunLog log);

} // namespace runfile
