#include "night/night_runs.h"

#include "fit/fit_error.h"
#include "fit/number_text.h"
#include "fit/run.h"
#include "night/night_error.h"
#include "possible_temperature.h"
#include "runfile/location.h"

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

NightReport nightReport(std::vector<Source> sources, fit::Model model,
                        const std::optional<std::string> &reference)
{
    NightReport report;
    report.model = model;
    std::vector<RunResult> results;
    for (Source &source : sources) {
        report.sourceWarnings.insert(report.sourceWarnings.end(), source.warnings.begin(),
                                     source.warnings.end());
        for (SourceRun &run : source.runs) {
            RunOutcome outcome;
            outcome.run = std::move(run);
            outcome.run.number = report.runs.size() + 1;
            if (outcome.run.temperature && !isPossibleTemperature(*outcome.run.temperature)) {
                outcome.warnings.push_back(
                    aboutRun(outcome.run, 0,
                             "its temperature is " + unusableTemperature(*outcome.run.temperature) +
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
    }
    try {
        report.night = fitNight(results, reference);
    } catch (const Error &error) {
        report.error = error.message();
    }
    return report;
}

const OutlyingRun *outlierOf(const NightReport &report, const RunOutcome &outcome)
{
    if (!report.night || !outcome.nightIndex)
        return nullptr;
    for (const OutlyingRun &outlier : report.night->outliers)
        if (outlier.run == *outcome.nightIndex)
            return &outlier;
    return nullptr;
}

} // namespace night
