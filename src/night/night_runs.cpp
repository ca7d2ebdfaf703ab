#include "night/night_runs.h"

#include "fit/fit_error.h"
#include "fit/number_text.h"
#include "fit/run.h"
#include "night/night_error.h"
#include "possible_temperature.h"
#include "runfile/location.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace night {
namespace {

/// A message about a run, located in its source: "night.json:12: run 4: ...".
std::string aboutRun(const SourceRun &run, std::size_t line, const std::string &text)
{
    return runfile::located(run.source, line, runName(run) + ": " + text);
}

/// What is wrong with a temperature its source gives, which is taken as none.
std::string unusableTemperature(double celsius)
{
    // A log may write a temperature it did not measure as "nan", and a sensor's fault as a
    // number no focuser meets.
    return std::isfinite(celsius) ? impossibleTemperatureText(celsius)
                                  : fit::numberText(celsius) + ", not a number";
}

void fitRun(RunOutcome &outcome, fit::Model model)
{
    const SourceRun &run = outcome.run;
    for (const fit::Note &note : run.warnings)
        outcome.warnings.push_back(aboutRun(run, note.line, note.text));
    // A log of results only: the writer's best focus is all there is.
    if (run.readings.empty() && run.writerFocus) {
        outcome.bestFocus = run.writerFocus;
        outcome.sigma = std::numeric_limits<double>::quiet_NaN();
        outcome.writersResult = true;
        return;
    }
    try {
        outcome.fit = fit::fitModel(model, fit::Run(run.readings));
        outcome.bestFocus = outcome.fit->bestFocus;
        outcome.sigma = outcome.fit->sigma;
        for (const fit::Note &note : outcome.fit->warnings)
            outcome.warnings.push_back(aboutRun(run, note.line, note.text));
    } catch (const fit::Error &error) {
        outcome.error = aboutRun(run, error.line(), error.message());
        outcome.errorLine = error.line();
    }
}

} // namespace

std::string runName(const SourceRun &run)
{
    return "run " + std::to_string(run.number);
}

namespace {

/// Fits `runs`, numbered already, and then the night to those that have a best focus.
NightReport fitRuns(std::vector<SourceRun> runs, std::vector<std::string> sourceWarnings,
                    fit::Model model, const std::optional<std::string> &reference)
{
    NightReport report;
    report.model = model;
    report.sourceWarnings = std::move(sourceWarnings);
    std::vector<RunResult> results;
    // A long night's outcomes are large: made room for once, not moved at every doubling.
    report.runs.reserve(runs.size());
    results.reserve(runs.size());
    for (SourceRun &run : runs) {
        RunOutcome outcome;
        outcome.run = std::move(run);
        if (outcome.run.temperature && !isPossibleTemperature(*outcome.run.temperature)) {
            outcome.warnings.push_back(aboutRun(outcome.run, 0,
                                                "its temperature is " +
                                                    unusableTemperature(*outcome.run.temperature) +
                                                    "; it is taken as giving none"));
            outcome.run.temperature.reset();
        }
        if (outcome.run.unusable)
            outcome.warnings.push_back(
                aboutRun(outcome.run, outcome.run.unusable->line, outcome.run.unusable->text));
        else if (outcome.run.completed)
            fitRun(outcome, model);
        // The table needs no readings, and a long night holds many.
        outcome.run.readings = {};
        if (outcome.bestFocus) {
            outcome.nightIndex = results.size();
            results.push_back({outcome.run.filter.value_or(""), outcome.run.temperature,
                               *outcome.bestFocus, outcome.sigma});
        }
        report.runs.push_back(std::move(outcome));
    }
    try {
        report.night = fitNight(results, reference);
    } catch (const Error &error) {
        report.error = error.message();
    }
    return report;
}

/// Every run of `sources`, numbered from 1 over all of them, and their warnings.
std::vector<SourceRun> numberedRuns(std::vector<Source> &sources,
                                    std::vector<std::string> &warnings)
{
    std::vector<SourceRun> runs;
    for (Source &source : sources) {
        warnings.insert(warnings.end(), source.warnings.begin(), source.warnings.end());
        for (SourceRun &run : source.runs) {
            runs.push_back(std::move(run));
            runs.back().number = runs.size();
        }
    }
    return runs;
}

/// Gives each run the train it is fitted with (see trainNights).
void settleTrains(std::vector<SourceRun> &runs)
{
    std::optional<std::string> named;
    for (const SourceRun &run : runs) {
        if (run.train.empty())
            continue;
        if (named && *named != run.train)
            return;
        named = run.train;
    }
    if (named)
        for (SourceRun &run : runs)
            run.train = *named;
}

std::string trainListText(const std::vector<std::string> &names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0                  ? ""
                 : i + 1 == names.size() ? " and "
                                         : ", ") +
                (names[i].empty() ? std::string("(none)") : "'" + names[i] + "'");
    return text;
}

} // namespace

NightReport nightReport(std::vector<Source> sources, fit::Model model,
                        const std::optional<std::string> &reference)
{
    std::vector<std::string> warnings;
    std::vector<SourceRun> runs = numberedRuns(sources, warnings);
    return fitRuns(std::move(runs), std::move(warnings), model, reference);
}

std::vector<TrainNight> trainNights(std::vector<Source> sources, fit::Model model,
                                    const std::optional<std::string> &reference,
                                    const std::optional<std::string> &train)
{
    std::vector<std::string> warnings;
    std::vector<SourceRun> runs = numberedRuns(sources, warnings);
    settleTrains(runs);
    std::vector<std::string> names;
    std::vector<std::vector<SourceRun>> byTrain;
    for (SourceRun &run : runs) {
        std::size_t index = static_cast<std::size_t>(
            std::find(names.begin(), names.end(), run.train) - names.begin());
        if (index == names.size()) {
            names.push_back(run.train);
            byTrain.emplace_back();
        }
        byTrain[index].push_back(std::move(run));
    }
    if (train) {
        const auto at = std::find(names.begin(), names.end(), *train);
        if (at == names.end())
            throw Error("no run of the night is on the train '" + *train +
                        "': " + (names.size() == 1 ? "its train is " : "its trains are ") +
                        trainListText(names));
        const std::size_t index = static_cast<std::size_t>(at - names.begin());
        names = {names[index]};
        byTrain = {std::move(byTrain[index])};
    }
    std::vector<TrainNight> nights;
    // A night without a run is still a night of one train, whose report says so.
    if (names.empty()) {
        names.emplace_back();
        byTrain.emplace_back();
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        nights.push_back(
            {names[i],
             fitRuns(std::move(byTrain[i]),
                     i == 0 ? std::move(warnings) : std::vector<std::string>{}, model, reference)});
    return nights;
}

const OutlyingRun *outlierOf(const NightReport &report, const RunOutcome &outcome)
{
    if (!report.night || !outcome.nightIndex)
        return nullptr;
    // The outliers are in the order of the runs.
    const std::vector<OutlyingRun> &outliers = report.night->outliers;
    const auto at = std::lower_bound(
        outliers.begin(), outliers.end(), *outcome.nightIndex,
        [](const OutlyingRun &outlier, std::size_t run) { return outlier.run < run; });
    return at != outliers.end() && at->run == *outcome.nightIndex ? &*at : nullptr;
}

} // namespace night
