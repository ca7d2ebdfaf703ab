#pragma once

#include "cli/source_log.h"
#include "runfile/run_file.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vfocus_fit {

/// One run of the files, as --list-runs lists it and the report names it.
struct RunEntry {
    std::string source;
    /// 1, 2, … over every file in order.
    std::size_t number = 0;
    /// Among the runs of every file.
    std::size_t count = 0;
    runfile::FocusRun run;
    /// How many readings it has (its readings themselves are kept only for the run fitted).
    std::size_t readings = 0;
};

/// The run vfocus-fit fits, ready for fitting.
struct ChosenRun {
    RunEntry entry;
    runfile::RunFile file;
    /// How the report names it: "Run 3 of 5: night.analyze, 2026-12-18 22:03:30.000 CET,
    /// filter Ha, 3.3 °C"; empty for a file of one run that says none of these.
    std::string title;
};

/// The runs of the files --list-runs is given, and what the files say as a whole.
struct RunList {
    std::vector<RunEntry> runs;
    /// Located: "night.analyze:12: a run that never ended ...".
    std::vector<std::string> warnings;
};

/// Every run of `files` ("-" for standard input), in order, without their readings, and the
/// files' own warnings. Throws SourceError.
RunList listRuns(const std::vector<std::string> &files);
/// The table of runs for --list-runs.
std::string runListText(const std::vector<RunEntry> &runs);
/// {"runs": [...], "warnings": [...]} for --list-runs --json.
nlohmann::ordered_json runListJson(const RunList &list);

/// The run to fit: run `number` (from 1) over all `files`, or, without one, the only run of the
/// one file or the last of its runs that completed. Throws SourceError for a file that cannot be
/// read, holds no run, none that completed, or only the runs' results, and fit::Error when there
/// is no run `number`.
ChosenRun chooseRun(const std::vector<std::string> &files, std::optional<std::size_t> number);

/// The JSON of a chosen run's identity: {"number", "of", "source", "time", "filter",
/// "temperature", "completed"}.
nlohmann::ordered_json runJson(const RunEntry &entry);

} // namespace vfocus_fit
