/*
 * Numbers the autofocus runs of one or more files, lists them as a table or as JSON, and picks the
 * one to fit. listRuns and chooseRun both count from 1 through the files in the order given, so a
 * number read off the list picks the same run when the same files are given again. entryOf turns a
 * run into a RunEntry, the form that the table, the JSON and the title work from. runJson
 * describes one run, and runListJson extends that with what the list shows besides.
 */
#include "vfocus_fit/fit_runs.h"

#include "cli/json_output.h"
#include "cli/text_table.h"
#include "fit/number_text.h"
#include "report/run_text.h"
#include "report/sigma_text.h"

#include "report/run_choice.h"
#include "runfile/location.h"
#include "runfile/runfile_error.h"

#include <algorithm>

namespace vfocus_fit {
namespace {

using Json = nlohmann::ordered_json;

// Copies what describes the run but only the number of its readings, so a list does not hold the
// readings of whole logs. count is left to the callers, who know the total. A field added to
// runfile::FocusRun reaches the list only once it is copied here too.
RunEntry entryOf(const std::string &file, std::size_t number, const runfile::FocusRun &run)
{
    RunEntry entry;
    entry.source = cli::sourceName(file);
    entry.number = number;
    entry.readings = run.readings.size();
    entry.run.number = run.number;
    entry.run.line = run.line;
    entry.run.time = run.time;
    entry.run.timeZone = run.timeZone;
    entry.run.timeAtEnd = run.timeAtEnd;
    entry.run.filter = run.filter;
    entry.run.train = run.train;
    entry.run.temperature = run.temperature;
    entry.run.completed = run.completed;
    entry.run.result = run.result;
    entry.run.notes = run.notes;
    entry.run.unusable = run.unusable;
    return entry;
}

std::string writerResultText(const std::optional<runfile::ReportFocus> &result)
{
    if (!result)
        return "-";
    // A result without a position can still have a fitting or a width, so each part is tested by
    // itself and left out when absent.
    std::string text = result->position ? fit::numberText(*result->position) : "no best focus";
    if (result->fitting)
        text += " (" + *result->fitting + ")";
    if (result->width)
        text += ", width " + fit::numberText(*result->width);
    return text;
}

std::string runState(const runfile::FocusRun &run)
{
    // Tested first, so a run that completed but cannot be used is shown as unusable.
    if (run.unusable)
        return "unusable";
    return run.completed ? "completed" : "aborted";
}

} // namespace

RunList listRuns(const std::vector<std::string> &files)
{
    RunList list;
    // A run's number is the length of the list so far plus one and so goes on across files: after
    // a file with three runs, the next one starts at 4.
    for (const std::string &file : files) {
        const runfile::RunLog log = cli::readLog(file);
        for (const runfile::FocusRun &run : log.runs)
            list.runs.push_back(entryOf(file, list.runs.size() + 1, run));
        for (const fit::Note &note : log.warnings)
            list.warnings.push_back(runfile::located(file, note.line, note.text));
        for (const runfile::FocusRun &run : log.runs)
            if (run.unusable)
                list.warnings.push_back(
                    runfile::located(file, run.unusable->line, run.unusable->text));
    }
    // The total is known only after the last file, hence a second pass.
    for (RunEntry &entry : list.runs)
        entry.count = list.runs.size();
    return list;
}

std::string runListText(const std::vector<RunEntry> &runs)
{
    // Only files that name a train give the column.
    const bool trains = std::any_of(runs.begin(), runs.end(),
                                    [](const RunEntry &entry) { return !entry.run.train.empty(); });
    std::vector<std::vector<std::string>> rows{
        {"Run", "File", "Time", "Filter", "Temperature", "Readings", "State", "Writer's result"}};
    // Index 3 lies between Time and Filter. The header here and the rows below must use the same
    // index, or cells would stand under the wrong headings.
    if (trains)
        rows[0].insert(rows[0].begin() + 3, "Train");
    for (const RunEntry &entry : runs) {
        rows.push_back({std::to_string(entry.number), entry.source,
                        report::runTimeShown(entry.run).value_or("-"),
                        entry.run.filter.empty() ? "-" : entry.run.filter,
                        report::temperatureText(entry.run.temperature),
                        std::to_string(entry.readings), runState(entry.run),
                        writerResultText(entry.run.result)});
        if (trains)
            rows.back().insert(rows.back().begin() + 3,
                               entry.run.train.empty() ? "-" : entry.run.train);
    }
    return cli::textTable(rows);
}

Json runListJson(const RunList &runList)
{
    Json list = Json::array();
    for (const RunEntry &entry : runList.runs) {
        Json object = runJson(entry);
        // The length of the array already tells the total.
        object.erase("of");
        object["run_in_source"] = entry.run.number;
        object["readings"] = entry.readings;
        // Stays null when the run has no result from its writer, so the key is there for each run.
        Json result = nullptr;
        if (entry.run.result)
            result = Json{{"best_focus", cli::jsonOrNull(entry.run.result->position)},
                          {"fitting", cli::jsonOrNull(entry.run.result->fitting)},
                          {"width", cli::jsonOrNull(entry.run.result->width)}};
        object["writer_result"] = result;
        if (entry.run.unusable)
            object["unusable"] =
                runfile::located(entry.source, entry.run.unusable->line, entry.run.unusable->text);
        // Notes on this run stay with the run; the outer list holds the warnings about whole logs
        // and repeats why runs are unusable.
        std::vector<std::string> warnings;
        for (const fit::Note &note : entry.run.notes)
            warnings.push_back(runfile::located(entry.source, note.line, note.text));
        object["warnings"] = warnings;
        list.push_back(object);
    }
    return Json{{"runs", list}, {"warnings", runList.warnings}};
}

Json runJson(const RunEntry &entry)
{
    const std::optional<std::string> time = report::runTime(entry.run);
    Json object{{"number", entry.number},
                {"of", entry.count},
                {"source", entry.source},
                {"time", cli::jsonOrNull(time)}};
    if (entry.run.timeAtEnd)
        object["time_is"] = "end";
    // A missing filter is written as null, while a missing train leaves its key out.
    object["filter"] = entry.run.filter.empty() ? Json(nullptr) : Json(entry.run.filter);
    if (!entry.run.train.empty())
        object["train"] = entry.run.train;
    object["temperature"] = cli::jsonOrNull(entry.run.temperature);
    object["completed"] = entry.run.completed;
    return object;
}

ChosenRun chooseRun(const std::vector<std::string> &files, std::optional<std::size_t> number)
{
    std::size_t count = 0;
    std::optional<runfile::RunLog> log;
    std::string file;
    std::size_t index = 0;
    bool lastCompleted = false;
    // Without a number only the first file is read, so files must not be empty. A log with one run
    // or none leaves index at 0.
    if (!number) {
        file = files.front();
        log = cli::readLog(file);
        count = log->runs.size();
        // A log of a night: the run that set the focus the night went on with.
        if (count > 1) {
            const std::optional<std::size_t> last = report::lastCompletedRun(*log);
            if (!last)
                throw cli::sourceError(file,
                                       runfile::Error("none of its " + std::to_string(count) +
                                                      " autofocus runs completed; give --run N to "
                                                      "fit one of them"));
            index = *last;
            lastCompleted = true;
        }
    } else {
        // Reading goes on after the run is found, because count must end as the total over all
        // files, for the entry and for the error below.
        for (const std::string &each : files) {
            runfile::RunLog read = cli::readLog(each);
            // Kept before read may be moved from, since count still needs it afterwards.
            const std::size_t runs = read.runs.size();
            // count is still the number of runs before this file. With files of 3 and 2 runs,
            // number 5 passes at the second (5 > 3 and 5 <= 5) and gives index 5 - 3 - 1 = 1.
            if (*number > count && *number <= count + runs) {
                index = *number - count - 1;
                file = each;
                log = std::move(read);
            }
            count += runs;
        }
        if (!log)
            throw fit::Error("there is no run " + std::to_string(*number) + ": the files hold " +
                             std::to_string(count) + (count == 1 ? " run" : " runs"));
    }

    ChosenRun chosen;
    // A log without any run counts here too and is left to onlyRun. With a number given, even a
    // lone run goes through runToFit.
    const bool oneRun = log->runs.size() <= 1 && !number;
    // The entry must be made before the log is moved from below. Without a number one file was
    // read, so index + 1 is its number in the whole count as well.
    if (!log->runs.empty()) {
        chosen.entry = entryOf(file, (number ? *number : index + 1), log->runs[index]);
        chosen.entry.count = count;
    }
    try {
        chosen.file =
            oneRun ? runfile::onlyRun(std::move(*log)) : runfile::runToFit(std::move(*log), index);
    } catch (const fit::Error &error) {
        // Thrown again with the file it concerns.
        throw cli::sourceError(file, error);
    }
    // Added after chosen.file is set, since that assignment would discard a warning put there
    // earlier.
    if (const std::optional<fit::Note> aborted = report::abortedRunWarning(chosen.entry.run))
        chosen.file.warnings.push_back(*aborted);
    chosen.title =
        report::runTitle(chosen.entry.run, chosen.entry.number, chosen.entry.count,
                         files.size() > 1 ? chosen.entry.source : std::string(), lastCompleted);
    return chosen;
}

} // namespace vfocus_fit
