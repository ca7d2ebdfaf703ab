#pragma once

#include "runfile/run_file.h"

#include <optional>
#include <string>

namespace report {

/// When the run started, with its time zone ("2026-12-18T22:41:07.123+01:00",
/// "2026-12-18 21:30:00.000 CET"); nothing when its file does not say.
std::optional<std::string> runTime(const runfile::FocusRun &run);

/// runTime as tables and titles show it, with " (end)" after a time that is the run's end.
std::optional<std::string> runTimeShown(const runfile::FocusRun &run);

/// "4.1 °C", or "-" for none.
std::string temperatureText(const std::optional<double> &temperature);

} // namespace report
