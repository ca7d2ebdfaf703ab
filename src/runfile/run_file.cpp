/*
 * Turns a file or a text in memory into a RunLog, and one run of that log into the RunFile that a
 * fit takes. Both ways in build an Input and meet in readFrom, where the first format whose sniff
 * accepts the content reads it. onlyRun and runToFit then take the log by value, refuse one that
 * cannot be fitted, and move the chosen run out of it. The functions at the top are shared helpers
 * for wording notes, ordering runs and marking a run unusable.
 */
#include "runfile/run_file.h"

#include "formats.h"
#include "input.h"
#include "readers.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace runfile {

std::string inQuotes(std::string_view text, char quote)
{
    constexpr std::size_t longest = 60;
    std::string shown(1, quote);
    // The limit counts bytes: a text of 60 is quoted whole, one of 61 as its first 60 and three
    // dots, all inside the quotes.
    if (text.size() <= longest)
        shown.append(text);
    else
        shown.append(text.substr(0, longest)).append("...");
    return shown + quote;
}

std::string_view firstLine(std::string_view content)
{
    // Without a line feed, find gives npos and substr takes the whole content.
    std::string_view line = content.substr(0, content.find('\n'));
    if (line.ends_with('\r'))
        line.remove_suffix(1);
    return line;
}

void numberInOrder(std::vector<FocusRun> &runs)
{
    std::stable_sort(runs.begin(), runs.end(),
                     [](const FocusRun &a, const FocusRun &b) { return a.line < b.line; });
    for (std::size_t i = 0; i < runs.size(); ++i)
        runs[i].number = i + 1;
}

fit::Note runWithoutEnd(std::size_t line)
{
    return {"the autofocus run that starts here has no end in the log; it is left out", line};
}

fit::Note unmeasuredReading(std::string_view position, std::string_view value, std::size_t line)
{
    return {"the reading at position " + std::string(position) + " has no measured width (" +
                std::string(value) + "); it is left out",
            line};
}

bool allNumbers(std::initializer_list<double> values)
{
    return std::all_of(values.begin(), values.end(),
                       [](double value) { return std::isfinite(value); });
}

void leaveUnusable(FocusRun &run, std::string_view point, std::size_t line)
{
    if (!run.unusable)
        run.unusable = fit::Note{std::string(point) +
                                     " holds a value that is not a number; the run cannot be used",
                                 line};
    // Cleared on each call, even when the reason is already set, so that whatever was added to the
    // run between two calls goes too.
    run.readings = {};
    run.notes.clear();
    run.result.reset();
}

bool cutShortOf(std::string_view text, std::string_view word)
{
    // The size test rules out the whole word; an empty text counts as cut short of any word that
    // is not empty.
    return text.size() < word.size() && word.starts_with(text);
}

fit::Note unfinishedLastLine(std::size_t line, bool ofRun)
{
    return {std::string("the last line is unfinished (no line end); ") +
                (ofRun ? "the autofocus run it belongs to is taken as not completed"
                       : "it is left out"),
            line};
}

namespace {

RunLog readFrom(Input &input)
{
    const std::string_view content = input.start();
    // Tested before the formats are tried, since the last of them would take even an empty text.
    if (content.empty())
        throw Error("the file is empty: give one reading a line, its position and width (and "
                    "optionally the width's error), or a N.I.N.A. autofocus report");
    // The order of formats() decides: the first sniff that accepts wins, even if a later one would
    // accept too.
    const auto found =
        std::find_if(formats().begin(), formats().end(),
                     [content](const FormatReader &reader) { return reader.sniff(content); });
    // The last format takes any content.
    const FormatReader &reader = found != formats().end() ? *found : formats().back();
    RunLog log = reader.read(input);
    // A log told by its content yet without a run is not what it was taken for, or was
    // written by a version whose messages are not read.
    if (log.runs.empty())
        throw Error(std::string("the file is ") + reader.name +
                    " in which no autofocus run is found");
    return log;
}

/// Opens `path` ("-" for standard input) and hands its input to `read`.
template <typename Read> auto withInput(const std::string &path, const Limits &limits, Read read)
{
    std::FILE *file = stdin;
    // Owns only a file opened here. For "-" it stays null and closes nothing, so standard input is
    // left open.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> opened(nullptr, std::fclose);
    if (path != "-") {
        // On Linux, fopen can open a directory and only reading it fails, so a directory is
        // refused first. If the check itself fails it gives false, and fopen then reports the
        // trouble.
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored))
            throw Error("is a directory; give the file of readings inside it");
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened)
            throw Error(std::string("cannot open the file: ") + std::strerror(errno));
        file = opened.get();
    }
    Input input(file, limits);
    return read(input);
}

} // namespace

RunFile runToFit(RunLog log, std::size_t index)
{
    const FormatReader &reader = formatReader(log.format);
    if (!reader.hasReadings)
        throw Error(std::string("the file is ") + reader.name +
                    ": the position each autofocus run found, without the readings to fit");
    // The index counts from 0, the numbers of numberInOrder from 1: run 3 is at index 2. An index
    // past the last run throws std::out_of_range.
    FocusRun &run = log.runs.at(index);
    if (run.unusable)
        throw Error(run.unusable->text, run.unusable->line);
    RunFile file;
    file.format = log.format;
    file.readings = std::move(run.readings);
    file.warnings = std::move(log.warnings);
    // The log's own warnings come first, then the notes of this run; those of the other runs are
    // dropped.
    file.warnings.insert(file.warnings.end(), run.notes.begin(), run.notes.end());
    file.report = std::move(run.result);
    return file;
}

RunFile onlyRun(RunLog log)
{
    // A format without readings skips this count, whatever it is: runToFit refuses it with the
    // better reason, before it looks for index 0.
    if (log.runs.size() != 1 && formatReader(log.format).hasReadings)
        throw Error(std::string("the file is ") + formatReader(log.format).name + " with " +
                    (log.runs.empty() ? "no autofocus run"
                                      : std::to_string(log.runs.size()) + " autofocus runs") +
                    "; a fit takes one run");
    return runToFit(std::move(log), 0);
}

RunLog parseRuns(std::string_view text, const Limits &limits)
{
    Input input(text, limits);
    return readFrom(input);
}

RunLog readRuns(const std::string &path, const Limits &limits)
{
    return withInput(path, limits, readFrom);
}

RunFile parseRun(std::string_view text, const Limits &limits)
{
    return onlyRun(parseRuns(text, limits));
}

RunFile readRun(const std::string &path, const Limits &limits)
{
    return onlyRun(readRuns(path, limits));
}

} // namespace runfile
