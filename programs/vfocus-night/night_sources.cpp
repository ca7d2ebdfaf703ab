/*
 * Reads one source named on the command line, a file, standard input or a folder of reports, into
 * a night::Source of runs with its warnings. A single log is read by cli::readLog and converted
 * run by run in sourceOf. A folder goes through the same two steps for each report in it; its runs
 * are then put in order of time if all their times can be read, and numbered from 1. Failures to
 * read a folder are thrown as cli::SourceError.
 */
#include "vfocus_night/night_sources.h"

#include "vfocus_night/run_clock.h"

#include "cli/source_log.h"
#include "fit/number_text.h"
#include "report/run_text.h"

#include "fit/fit_error.h"
#include "runfile/location.h"
#include "runfile/run_file.h"

#include <algorithm>
#include <filesystem>

namespace vfocus_night {
namespace {

namespace fs = std::filesystem;

/// What vfocus-night reads, and how its messages name it.
runfile::Limits nightLimits()
{
    runfile::Limits limits;
    limits.program = "vfocus-night";
    return limits;
}

std::optional<std::string> given(std::string text)
{
    // Lets the rest of the program tell a run without a filter from one with a name.
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

/// The runs of `log`, read from the source messages call `name`.
night::Source sourceOf(runfile::RunLog log, const std::string &name)
{
    // `log` is taken by value and emptied as its runs are converted.
    night::Source source;
    for (const fit::Note &note : log.warnings)
        source.warnings.push_back(runfile::located(name, note.line, note.text));
    for (runfile::FocusRun &found : log.runs) {
        night::SourceRun run;
        run.source = name;
        run.number = found.number;
        // The time is taken while `found` is still whole, as the lines below move parts out of it.
        run.time = report::runTime(found);
        run.timeAtEnd = found.timeAtEnd;
        run.filter = given(std::move(found.filter));
        run.train = std::move(found.train);
        run.temperature = found.temperature;
        run.completed = found.completed;
        run.readings = std::move(found.readings);
        run.warnings = std::move(found.notes);
        if (found.result)
            run.writerFocus = found.result->position;
        run.unusable = std::move(found.unusable);
        source.runs.push_back(std::move(run));
    }
    return source;
}

bool isReportName(const fs::path &path)
{
    const std::string name = path.filename().string();
    // Hidden files are passed over, and the length test keeps the substr below within the name.
    if (name.starts_with('.') || name.size() < 5)
        return false;
    std::string ending = name.substr(name.size() - 5);
    // Folds ASCII letters only, whatever the locale, so "NIGHT.JSON" counts too.
    std::transform(ending.begin(), ending.end(), ending.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return ending == ".json";
}

/// The reports in `folder`, in the order of their names.
std::vector<std::string> reportFiles(const std::string &folder)
{
    const auto cannotRead = [&](const std::error_code &error) {
        return cli::SourceError(
            runfile::located(folder, 0, "cannot read the folder: " + error.message()), 0);
    };
    std::error_code error;
    // The walk does not go into subfolders.
    fs::directory_iterator entry(folder, error);
    if (error)
        throw cannotRead(error);
    std::vector<std::string> files;
    // An entry that cannot be read ends the walk with `error` set.
    for (; entry != fs::directory_iterator(); entry.increment(error)) {
        // A folder named like a report, or a link to nothing, is no report.
        std::error_code ignored;
        // If the entry's type cannot be found out, is_regular_file returns false and the entry is
        // skipped.
        if (isReportName(entry->path()) && entry->is_regular_file(ignored))
            files.push_back((fs::path(folder) / entry->path().filename()).string());
    }
    if (error)
        throw cannotRead(error);
    if (files.empty())
        throw cli::SourceError(runfile::located(folder, 0,
                                                "the folder holds no N.I.N.A. autofocus report "
                                                "(a file ending in .json)"),
                               0);
    // A directory is listed in no set order, so the names are sorted to give the same night each
    // time.
    std::sort(files.begin(), files.end());
    return files;
}

night::Source readReportFolder(const std::string &folder)
{
    night::Source night;
    for (const std::string &file : reportFiles(folder)) {
        runfile::RunLog log = cli::readLog(file, nightLimits());
        // One .json file of another kind stops the whole folder instead of being skipped.
        if (log.format != runfile::Format::ninaReport)
            throw cli::SourceError(
                runfile::located(file, 0,
                                 "is not a N.I.N.A. autofocus report, and a folder "
                                 "is read for the reports in it"),
                0);
        night::Source report = sourceOf(std::move(log), file);
        night.warnings.insert(night.warnings.end(), report.warnings.begin(), report.warnings.end());
        for (night::SourceRun &run : report.runs)
            night.runs.push_back(std::move(run));
    }
    // clocks[i] belongs to night.runs[i], so the runs must not be moved until the order is
    // settled.
    std::vector<std::optional<RunClock>> clocks;
    for (const night::SourceRun &run : night.runs)
        clocks.push_back(run.time ? readRunClock(*run.time) : std::nullopt);
    // A single run without a readable time leaves all of them in the order of their names, since
    // it would have no place among the others.
    if (std::all_of(clocks.begin(), clocks.end(),
                    [](const auto &clock) { return clock.has_value(); })) {
        // Sorts indices so that clocks and runs stay matched: times 300, 100, 200 give the order
        // 1, 2, 0. Equal times keep the order of names.
        std::vector<std::size_t> order(night.runs.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return clocks[a]->orderSeconds() < clocks[b]->orderSeconds();
        });
        std::vector<night::SourceRun> sorted;
        for (const std::size_t i : order)
            sorted.push_back(std::move(night.runs[i]));
        night.runs = std::move(sorted);
    }
    // Each report was numbered on its own, so the runs are numbered afresh once their order is
    // final.
    for (std::size_t i = 0; i < night.runs.size(); ++i)
        night.runs[i].number = i + 1;
    return night;
}

} // namespace

night::Source readSource(const std::string &source)
{
    // With an error code is_directory returns false for a path that cannot be looked up, which
    // leaves cli::readLog to deal with it.
    std::error_code ignored;
    if (source != "-" && fs::is_directory(source, ignored))
        return readReportFolder(source);
    return sourceOf(cli::readLog(source, nightLimits()), cli::sourceName(source));
}

std::optional<std::string> earlierSame(const std::vector<std::string> &sources, std::size_t index)
{
    if (sources[index] == "-")
        return std::nullopt;
    for (std::size_t i = 0; i < index; ++i) {
        std::error_code error;
        // Compares the files themselves and not their spelling, so "a.json" and "./a.json" match,
        // and the earlier spelling is returned. A path that cannot be looked up makes the
        // comparison false.
        if (sources[i] != "-" && std::filesystem::equivalent(sources[i], sources[index], error))
            return sources[i];
    }
    return std::nullopt;
}

} // namespace vfocus_night
