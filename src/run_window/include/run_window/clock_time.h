#pragma once

#include "runfile/run_file.h"

#include <QString>

namespace run_window {

/// When `run` started as this computer's clock shows it, to the minute: "2026-12-19 04:00". A
/// time that gives its offset from UTC ("…Z", "…+01:00", or a zone of "+01:00") is turned to
/// the local zone; one with a zone's name or none is the capture's clock already and is shown
/// as written. Empty when the file does not say.
QString clockTime(const runfile::FocusRun &run);

} // namespace run_window
