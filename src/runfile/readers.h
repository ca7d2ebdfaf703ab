#pragma once

#include "input.h"
#include "runfile/run_file.h"

#include <string>
#include <string_view>
#include <vector>

namespace runfile {

// Each format's reader and how its content is recognised (see formats.h).
bool sniffDelimited(std::string_view content);
RunLog readDelimited(Input &input);
bool sniffNinaReport(std::string_view content);
RunLog readNinaReport(Input &input);
bool sniffEkosAnalyze(std::string_view content);
RunLog readEkosAnalyze(Input &input);
bool sniffKStarsFocusLog(std::string_view content);
RunLog readKStarsFocusLog(Input &input);
bool sniffCcdcielLog(std::string_view content);
RunLog readCcdcielLog(Input &input);

/// A text as messages quote it: in single quotes (or `quote`), long ones cut short.
std::string inQuotes(std::string_view text, char quote = '\'');

/// The first line of `content`, without its line feed and carriage return.
std::string_view firstLine(std::string_view content);

// For the logs of a night's runs.

/// Numbers `runs` 1, 2, … in the order they start in the file, and puts them in that order.
void numberInOrder(std::vector<FocusRun> &runs);

/// The warning about a run that starts on `line` and never ends.
fit::Note runWithoutEnd(std::size_t line);

/// The note about a reading a log gives at `position` without a width it measured (`value`).
fit::Note unmeasuredReading(std::string_view position, std::string_view value, std::size_t line);

} // namespace runfile
