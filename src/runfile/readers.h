#pragma once

#include "input.h"
#include "runfile/run_file.h"
#include "runfile/runfile_error.h"

#include <initializer_list>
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

/// Whether each of `values`, of one point of a run, is a number: neither nan nor infinite.
bool allNumbers(std::initializer_list<double> values);

/// Leaves `run` unusable for `point`, a point of it (a reading, or the writer's result) that
/// allNumbers refuses: a writer fits no point of such a run either, so it is listed with the
/// reason, without readings or result, and the file's other runs stand. The first such point of
/// a run is its reason.
void leaveUnusable(FocusRun &run, std::string_view point, std::size_t line);

// For the logs their programs append to while vfocus reads them (Ekos Analyze, KStars, CCDciel).

/// Reads a log's `line` with `read`, which gives false when the line has no line end and ends in
/// or before a value it reads, since that value may be cut short. A line with its line end is
/// read as any other, its faults thrown. One without is the last line, perhaps still being
/// written: true when it reads whole, false when it does not, for a fault in it as for a cut.
/// `read` changes nothing until it is sure of the line.
template <typename Read> bool readWhole(const Input::Line &line, Read read)
{
    if (line.ended)
        return read();
    try {
        return read();
    } catch (const Error &) {
        // The cut is the fault, and the reader's warning names it.
        return false;
    }
}

/// Whether `text` is the start of `word` but not all of it: a last line cut inside the word
/// that names its kind.
bool cutShortOf(std::string_view text, std::string_view word);

/// The warning about a last line that does not read whole: `ofRun` when the autofocus run it
/// belongs to is kept as not completed, false when the line is left out.
fit::Note unfinishedLastLine(std::size_t line, bool ofRun);

} // namespace runfile
