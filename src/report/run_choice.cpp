/*
 * Picks which run of a log to fit, and words its title and the warning for an aborted one.
 * lastCompletedRun returns an index from 0 while runTitle takes a number from 1, so a caller
 * passing one on to the other must add 1.
 */
#include "report/run_choice.h"

#include "report/run_text.h"

#include <vector>

namespace report {

std::optional<std::size_t> lastCompletedRun(const runfile::RunLog &log)
{
    // `index` stays one above the run looked at, since an unsigned index could not drop below 0 to
    // end the loop; an empty log falls straight through. With three runs and only the last
    // aborted, 3 is passed over and 2 returns index 1.
    for (std::size_t index = log.runs.size(); index > 0; --index)
        if (log.runs[index - 1].completed && !log.runs[index - 1].unusable)
            return index - 1;
    return std::nullopt;
}

std::string runTitle(const runfile::FocusRun &run, std::size_t number, std::size_t count,
                     const std::string &source, bool lastCompleted)
{
    std::vector<std::string> parts;
    if (!source.empty())
        parts.push_back(source);
    if (const std::optional<std::string> time = runTimeShown(run))
        parts.push_back(*time);
    if (!run.filter.empty())
        parts.push_back("filter " + run.filter);
    // Among several runs, which train a run was made on tells it apart; a file of one run
    // gives none.
    if (!run.train.empty() && count > 1)
        parts.push_back("train " + run.train);
    if (run.temperature)
        parts.push_back(temperatureText(run.temperature));
    if (!run.completed)
        parts.emplace_back("aborted");
    // Only a lone run can go without a title; among several, "Run 3 of 5" says enough by itself.
    if (parts.empty() && count == 1)
        return "";
    std::string title = count > 1 ? "Run " + std::to_string(number) + " of " + std::to_string(count)
                                  : std::string("Run");
    if (lastCompleted)
        title += ", the last completed";
    for (std::size_t i = 0; i < parts.size(); ++i)
        title += (i == 0 ? ": " : ", ") + parts[i];
    return title;
}

std::optional<fit::Note> abortedRunWarning(const runfile::FocusRun &run)
{
    if (run.completed)
        return std::nullopt;
    return fit::Note{"the autofocus run was aborted before its end; its readings may not reach "
                     "across focus",
                     run.line};
}

} // namespace report
