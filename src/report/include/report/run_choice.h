#pragma once

#include "fit/reading.h"
#include "runfile/run_file.h"

#include <cstddef>
#include <optional>
#include <string>

namespace report {

/// The run of a night's log fitted when none is asked for: the last that completed, which set
/// the focus the night went on with, of those that can be used. Nothing when none did.
std::optional<std::size_t> lastCompletedRun(const runfile::RunLog &log);

/// How a report names the run it fits: "Run 3 of 5: night.analyze, 2026-12-18 22:03:30.000 CET,
/// filter Ha, train Primary, 3.3 °C" (the train only among several runs), with ", the last
/// completed" after "of 5" when it was chosen as that, and the source only when it is not empty;
/// "Run: …" for the one run of a file that says when or how it was taken, and empty for one that
/// says none of these. `number` counts from 1 among `count` runs.
std::string runTitle(const runfile::FocusRun &run, std::size_t number, std::size_t count,
                     const std::string &source, bool lastCompleted);

/// The warning a fit of an aborted run carries; nothing for a run that completed.
std::optional<fit::Note> abortedRunWarning(const runfile::FocusRun &run);

} // namespace report
