/*
 * Turns a night's report into what the program prints: text tables, JSON, and the list of
 * warnings, each for a single night or for several trains. The text and JSON of several trains are
 * built from the same per-night pieces as those of one, nightBody and nightJson, and nightNotes
 * supplies the night's own warnings to the JSON and the warning lists alike. Two numberings meet
 * here: a run's number, which the reader sees, and its nightIndex, its place in the fit, which the
 * fit's own lists use. A report may lack a fit; then the run table and an error are what remains.
 */
#include "vfocus_night/night_report.h"

#include "cli/json_output.h"
#include "cli/text_table.h"
#include "fit/number_text.h"
#include "report/run_text.h"
#include "report/sigma_text.h"

#include "fit/fit_error.h"
#include "fit/run.h"
#include "night/night_error.h"
#include "runfile/location.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vfocus_night {
namespace {

using Json = nlohmann::ordered_json;

/// "run 3", "runs 3 and 5", "runs 3, 5 and 8": the runs of the night at those indices.
std::string runList(const night::NightReport &report, const std::vector<std::size_t> &nightRuns)
{
    // `nightRuns` holds indices of the fit and must be in ascending order for the binary search;
    // what is printed is the number of the run. The names follow the order of report.runs.
    std::vector<std::string> numbers;
    for (const night::RunOutcome &outcome : report.runs)
        if (outcome.nightIndex &&
            std::binary_search(nightRuns.begin(), nightRuns.end(), *outcome.nightIndex))
            numbers.push_back(std::to_string(outcome.run.number));
    std::string list = numbers.size() == 1 ? "run " : "runs ";
    // An empty list would leave a bare "runs ", so callers test for that first.
    for (std::size_t i = 0; i < numbers.size(); ++i)
        list += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + numbers[i];
    return list;
}

/// The outcome of each run of the night's fit, by its index there.
std::vector<const night::RunOutcome *> outcomesByNightIndex(const night::NightReport &report)
{
    // The result is as long as the highest index plus one, and an index no outcome carries stays
    // null: indices 0 and 2 give three entries with a null in the middle. The pointers are good
    // for as long as the report is.
    std::vector<const night::RunOutcome *> outcomes;
    for (const night::RunOutcome &outcome : report.runs)
        if (outcome.nightIndex) {
            outcomes.resize(std::max(outcomes.size(), *outcome.nightIndex + 1));
            outcomes[*outcome.nightIndex] = &outcome;
        }
    return outcomes;
}

bool withoutTemperature(const night::NightReport &report, const night::RunOutcome &outcome)
{
    if (!report.night || !outcome.nightIndex)
        return false;
    // The fit keeps this list by its own indices, in ascending order as the binary search needs,
    // so a run that never reached the fit has been answered above.
    const std::vector<std::size_t> &left = report.night->withoutTemperature;
    return std::binary_search(left.begin(), left.end(), *outcome.nightIndex);
}

bool inNight(const night::NightReport &report, const night::RunOutcome &outcome)
{
    // An outlier still counts as in the fit when the fit had to keep it; only outliersLeftOut
    // takes it out.
    return report.night && outcome.nightIndex && !withoutTemperature(report, outcome) &&
           !(night::outlierOf(report, outcome) && report.night->outliersLeftOut);
}

std::vector<std::string> runRow(const night::NightReport &report, const night::RunOutcome &outcome)
{
    const night::SourceRun &run = outcome.run;
    // Each row ends up with seven cells, to match the heading in nightBody: these four, two for
    // best focus and R², and one for the notes. Each branch below has to add exactly two.
    std::vector<std::string> row{
        std::to_string(run.number), run.time ? *run.time + (run.timeAtEnd ? " (end)" : "") : "-",
        run.filter ? filterShown(*run.filter) : "-", report::temperatureText(run.temperature)};
    std::vector<std::string> notes;
    // The order of the tests decides what is shown: an unusable run is called that even if it was
    // also aborted, and a missing best focus counts as a failed fit only for a completed run.
    if (run.unusable) {
        row.insert(row.end(), {"unusable", ""});
    } else if (!run.completed) {
        row.insert(row.end(), {"aborted", ""});
    } else if (!outcome.bestFocus) {
        row.insert(row.end(), {"cannot be fitted", ""});
    } else {
        if (outcome.writersResult) {
            // A result taken from the writer of the file has no R² of ours to show. Any other best
            // focus must come with outcome.fit, which the other branch reads without a test.
            row.push_back(fit::numberText(*outcome.bestFocus) + " (writer's)");
            row.emplace_back("-");
        } else {
            row.push_back(report::valueWithSigma(*outcome.bestFocus, outcome.sigma));
            row.push_back(fit::fixedText(outcome.fit->rSquared, 4));
        }
        if (night::outlierOf(report, outcome))
            notes.emplace_back(report.night->outliersLeftOut ? "outlying, left out" : "outlying");
        if (withoutTemperature(report, outcome))
            notes.emplace_back("no temperature, left out");
    }
    // Just the count goes in the table; the texts themselves go out through nightWarnings or
    // trainsWarnings.
    if (!outcome.warnings.empty())
        notes.push_back(std::to_string(outcome.warnings.size()) +
                        (outcome.warnings.size() == 1 ? " warning" : " warnings"));
    std::string joined;
    for (const std::string &note : notes)
        joined += (joined.empty() ? "" : ", ") + note;
    row.push_back(joined);
    return row;
}

/// Whether the line has as many parameters as runs, so that it passes through every one and
/// its R² of 1 says nothing.
bool nothingToJudge(const night::NightFit &night)
{
    // One filter has two parameters, its level and the slope, so two runs at different
    // temperatures leave 0 degrees of freedom.
    return night.temperatureCoefficient && night.degreesOfFreedom == 0;
}

std::string runCount(std::size_t runs)
{
    return std::to_string(runs) + (runs == 1 ? " run" : " runs");
}

std::string nightSummary(const night::NightReport &report)
{
    // The caller must have checked that the report holds a fit.
    const night::NightFit &night = *report.night;
    std::string text = "Temperature coefficient: " + coefficientText(night);
    // The reference temperature is still given when there is no R² to show, since the filters'
    // focus values hold at that temperature.
    if (night.temperatureCoefficient && nothingToJudge(night))
        text += ", about " + fit::fixedText(night.referenceTemperature, 1) +
                " °C, no R² (nothing is left to judge it by)";
    else if (night.temperatureCoefficient)
        text += ", R² " + fit::fixedText(night.rSquared, 4) + ", about " +
                fit::fixedText(night.referenceTemperature, 1) + " °C";
    text += '\n';
    // The heading tells where the offsets come from: the fitted lines when there is a slope, the
    // weighted means otherwise.
    text += "Filter offsets from " + filterShown(night.referenceFilter) +
            (night.temperatureCoefficient ? ":\n" : ", from the filters' weighted means:\n");
    std::vector<std::vector<std::string>> rows;
    for (const night::FilterFocus &filter : night.filters)
        rows.push_back({"  " + filterShown(filter.filter),
                        offsetText(filter, night.referenceFilter),
                        std::to_string(filter.runs) + (filter.runs == 1 ? " run" : " runs")});
    text += cli::textTable(rows);
    if (!night.outliers.empty()) {
        text += night.outliersLeftOut ? "Outlying runs, left out of the fit:\n"
                                      : "Outlying runs, kept in the fit, which needs them to "
                                        "give every filter a run and the temperatures a "
                                        "spread:\n";
        // An outlier names its run by index in the fit, so the table from index to outcome is made
        // once for the whole loop.
        const std::vector<const night::RunOutcome *> outcomes = outcomesByNightIndex(report);
        for (const night::OutlyingRun &outlier : night.outliers) {
            const night::SourceRun &run = outcomes[outlier.run]->run;
            // The deviation keeps its sign in steps, while the count of sigmas drops it: -30 with
            // a sigma of 6 is shown as "5.0 sigma".
            text += "  " + night::runName(run) + " (" +
                    (run.filter ? filterShown(*run.filter) : std::string("no filter")) +
                    "): " + report::valueWithSigma(outlier.deviation, outlier.sigma) +
                    " steps off the line, " +
                    fit::fixedText(std::abs(outlier.deviation) / outlier.sigma, 1) + " sigma\n";
        }
    }
    return text;
}

Json runJson(const night::NightReport &report, const night::RunOutcome &outcome)
{
    const night::SourceRun &run = outcome.run;
    // ordered_json writes keys in the order they are added, so the order of these statements is
    // the order in the output.
    Json object{{"run", run.number}, {"source", run.source}, {"time", cli::jsonOrNull(run.time)}};
    // The key is there only for a time taken at the end of the run; a reader takes its absence as
    // the usual case.
    if (run.timeAtEnd)
        object["time_is"] = "end";
    object["filter"] = cli::jsonOrNull(run.filter);
    object["temperature"] = cli::jsonOrNull(run.temperature);
    object["completed"] = run.completed;
    if (outcome.bestFocus) {
        // With the writer's result there may be no fit: the readings are then 0 and R² is null.
        object["readings"] = outcome.fit ? outcome.fit->readings : 0;
        object["best_focus"] = *outcome.bestFocus;
        // The library writes a sigma that is infinite or NaN as null, since JSON has no such
        // numbers.
        object["sigma"] = outcome.sigma;
        object["r_squared"] = outcome.fit ? Json(outcome.fit->rSquared) : Json(nullptr);
        object["best_focus_from"] = outcome.writersResult ? "writer" : "fit";
    } else if (run.completed) {
        Json error{{"message", outcome.error}};
        if (outcome.errorLine != 0)
            error["line"] = outcome.errorLine;
        object["error"] = error;
    }
    if (run.unusable)
        object["unusable"] = runfile::located(run.source, run.unusable->line, run.unusable->text);
    object["writer_best_focus"] = cli::jsonOrNull(run.writerFocus);
    object["in_fit"] = inNight(report, outcome);
    object["outlying"] = night::outlierOf(report, outcome) != nullptr;
    object["warnings"] = outcome.warnings;
    return object;
}

/// How many runs are left out because they cannot be used, and why; nothing when none is.
std::optional<std::string> unusableRunsNote(const night::NightReport &report)
{
    // The numbers are gathered directly and not through runList, which finds only runs that have
    // an index in the fit.
    std::vector<std::string> numbers;
    for (const night::RunOutcome &outcome : report.runs)
        if (outcome.run.unusable)
            numbers.push_back(std::to_string(outcome.run.number));
    if (numbers.empty())
        return std::nullopt;
    const bool one = numbers.size() == 1;
    // Runs 3 and 5 give "2 runs are left out of the night, since a point of their log is not a
    // number (runs 3 and 5)".
    std::string text = std::to_string(numbers.size()) + (one ? " run is" : " runs are") +
                       " left out of the night, since a point of " + (one ? "its" : "their") +
                       " log is not a number (" + (one ? "run " : "runs ");
    for (std::size_t i = 0; i < numbers.size(); ++i)
        text += (i == 0 ? "" : i + 1 == numbers.size() ? " and " : ", ") + numbers[i];
    return text + ")";
}

/// The night's own warnings: runs that cannot be used, no coefficient, runs left out, sigmas
/// assumed.
std::vector<std::string> nightNotes(const night::NightReport &report)
{
    // Without a fit there are no notes at all, so the code below can read the fit freely.
    if (!report.night)
        return {};
    const night::NightFit &night = *report.night;
    std::vector<std::string> notes;
    if (const std::optional<std::string> unusable = unusableRunsNote(report))
        notes.push_back(*unusable);
    // The fit gives its own reason in `refusal` when it has no coefficient.
    if (!night.temperatureCoefficient)
        notes.push_back(night.refusal);
    if (nothingToJudge(night))
        notes.emplace_back("the temperature coefficient is fitted from as many runs as its line "
                           "has parameters: nothing is left to judge it by, and it has no R²");
    if (!night.withoutTemperature.empty()) {
        const bool one = night.withoutTemperature.size() == 1;
        notes.push_back(runList(report, night.withoutTemperature) +
                        (one ? " has no temperature: it is" : " have no temperature: they are") +
                        " left out of the temperature coefficient and the filter offsets");
    }
    // When no run has a sigma there is no median to assume one from, so this note and the one on
    // assumed sigmas exclude each other.
    if (!night.weighted) {
        notes.emplace_back("no run has a sigma for its best focus: every run weighs the same, "
                           "and the scatter about the line gives the sigmas");
    } else if (!night.assumedSigmaRuns.empty()) {
        const bool one = night.assumedSigmaRuns.size() == 1;
        notes.push_back(
            runList(report, night.assumedSigmaRuns) +
            (one ? " has no sigma for its best focus: it is weighted as if it had "
                   "one of "
                 : " have no sigma for their best focus: they are weighted as if "
                   "each had one of ") +
            report::shownText(night.assumedSigma,
                              report::sigmaPrecision(night.assumedSigma, night.assumedSigma)) +
            ", the median of the known ones");
    }
    return notes;
}

/// The table of runs and what their night says, for one train.
std::string nightBody(const night::NightReport &report)
{
    // The heading sets the number of columns; runRow has to return as many cells.
    std::vector<std::vector<std::string>> rows{
        {"Run", "Time", "Filter", "Temperature", "Best focus", "R²", "Notes"}};
    for (const night::RunOutcome &outcome : report.runs)
        rows.push_back(runRow(report, outcome));
    std::string text = cli::textTable(rows);
    // A night that could not be fitted still shows its runs.
    if (report.night)
        text += nightSummary(report);
    return text;
}

} // namespace

std::string filterShown(const std::string &filter)
{
    // Trains go through this as well as filters, so an unnamed train is also shown as "(none)".
    return filter.empty() ? "(none)" : filter;
}

std::string coefficientText(const night::NightFit &night)
{
    if (!night.temperatureCoefficient)
        return "none";
    return report::valueWithSigma(night.temperatureCoefficient->value,
                                  night.temperatureCoefficient->sigma) +
           " steps/°C";
}

std::string offsetText(const night::FilterFocus &filter, const std::string &reference)
{
    // The reference is the zero the others are measured from, so it is shown without a sigma.
    if (filter.filter == reference)
        return "0";
    const std::string text = report::valueWithSigma(filter.offset.value, filter.offset.sigma);
    // A plus sign makes the direction plain: an offset of 35 gets "+" in front, while zero and
    // negative ones are left as they are.
    return filter.offset.value > 0 ? "+" + text : text;
}

std::string nightText(const night::NightReport &report)
{
    // Works with or without a fit, since nightBody leaves the summary out when there is none.
    return "Model: " + std::string(fit::modelName(report.model)) + ", " +
           runCount(report.runs.size()) + "\n" + nightBody(report);
}

std::string trainsText(const std::vector<night::TrainNight> &trains)
{
    std::size_t runs = 0;
    for (const night::TrainNight &train : trains)
        runs += train.report.runs.size();
    // Reads the first train, so the list must not be empty; its model is given for all of them.
    std::string text = "Model: " + std::string(fit::modelName(trains.front().report.model)) + ", " +
                       runCount(runs) + " on " + std::to_string(trains.size()) + " trains\n";
    for (const night::TrainNight &train : trains)
        text += "\nTrain " + filterShown(train.name) + ", " + runCount(train.report.runs.size()) +
                ":\n" + nightBody(train.report);
    return text;
}

std::vector<std::string> trainsWarnings(const std::vector<night::TrainNight> &trains)
{
    std::vector<std::string> warnings;
    for (const night::TrainNight &train : trains) {
        const night::NightReport &report = train.report;
        // The order within a train is the source's warnings, then each run's error and warnings,
        // then the night's notes. Only the notes get the train's name in front, since they speak
        // of the train as a whole.
        warnings.insert(warnings.end(), report.sourceWarnings.begin(), report.sourceWarnings.end());
        for (const night::RunOutcome &outcome : report.runs) {
            if (!outcome.error.empty())
                warnings.push_back(outcome.error);
            warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
        }
        for (const std::string &note : nightNotes(report))
            warnings.push_back("train " + filterShown(train.name) + ": " + note);
    }
    return warnings;
}

Json trainsJson(const std::vector<night::TrainNight> &trains)
{
    std::vector<Json> runs;
    Json list = Json::array();
    for (const night::TrainNight &train : trains) {
        // Starts from the JSON of a single night and takes it apart: the runs go to one common
        // list, and the train keeps just their numbers.
        Json night = nightJson(train.report);
        std::vector<std::size_t> numbers;
        for (Json &run : night["runs"]) {
            // The number has to be read before the run is moved away below.
            numbers.push_back(run["run"].get<std::size_t>());
            // Runs of an unnamed train get no "train" key, although the train itself is listed
            // with an empty name.
            if (!train.name.empty())
                run["train"] = train.name;
            runs.push_back(std::move(run));
        }
        Json object{{"name", train.name}, {"runs", numbers}};
        // Copies whatever else nightJson put there, including the error of a train without a fit,
        // so a key added in nightJson turns up here by itself.
        for (auto item = night.begin(); item != night.end(); ++item)
            if (item.key() != "model" && item.key() != "runs")
                object[item.key()] = item.value();
        list.push_back(std::move(object));
    }
    // Puts the trains' runs back in one sequence: runs 1 and 3 of one train and 2 of another come
    // out as 1, 2, 3. The sort is not stable, so it counts on numbers that differ across trains.
    std::sort(runs.begin(), runs.end(), [](const Json &a, const Json &b) {
        return a["run"].get<std::size_t>() < b["run"].get<std::size_t>();
    });
    // As in trainsText, the model is that of the first train, which must exist.
    return Json{
        {"model", fit::modelName(trains.front().report.model)}, {"runs", runs}, {"trains", list}};
}

std::vector<std::string> nightWarnings(const night::NightReport &report)
{
    std::vector<std::string> warnings = report.sourceWarnings;
    for (const night::RunOutcome &outcome : report.runs) {
        if (!outcome.error.empty())
            warnings.push_back(outcome.error);
        warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    }
    // The night's notes come after those of the sources and runs, in the same order as
    // trainsWarnings but without a train's name.
    const std::vector<std::string> notes = nightNotes(report);
    warnings.insert(warnings.end(), notes.begin(), notes.end());
    return warnings;
}

Json nightJson(const night::NightReport &report)
{
    Json runs = Json::array();
    for (const night::RunOutcome &outcome : report.runs)
        runs.push_back(runJson(report, outcome));
    Json object{{"model", fit::modelName(report.model)}, {"runs", runs}};
    // Without a fit the object ends here with model, runs and error; the keys below exist only for
    // a fitted night.
    if (!report.night) {
        object["error"] = Json{{"message", report.error}};
        return object;
    }
    const night::NightFit &night = *report.night;
    // The key is written either way, so a reader can look for it on any fitted night: with null
    // values and the reason when there is no coefficient.
    if (night.temperatureCoefficient)
        object["temperature_coefficient"] = {
            {"value", night.temperatureCoefficient->value},
            {"sigma", night.temperatureCoefficient->sigma},
            {"r_squared", nothingToJudge(night) ? Json(nullptr) : Json(night.rSquared)},
            {"reference_temperature", night.referenceTemperature}};
    else
        object["temperature_coefficient"] = {
            {"value", nullptr}, {"sigma", nullptr}, {"refusal", night.refusal}};
    // The raw filter name is the key, so runs without a filter stand under the empty name and not
    // under "(none)".
    Json offsets = Json::object();
    for (const night::FilterFocus &filter : night.filters)
        offsets[filter.filter] = {
            {"value", filter.offset.value}, {"sigma", filter.offset.sigma}, {"runs", filter.runs}};
    object["filter_offsets"] = offsets;
    object["reference_filter"] = night.referenceFilter;
    Json outliers = Json::array();
    // Outliers carry the index in the fit; the output gives the number used under "runs".
    const std::vector<const night::RunOutcome *> outcomes = outcomesByNightIndex(report);
    for (const night::OutlyingRun &outlier : night.outliers)
        outliers.push_back({{"run", outcomes[outlier.run]->run.number},
                            {"deviation", outlier.deviation},
                            {"sigma", outlier.sigma}});
    object["outlying_runs"] = outliers;
    // Holds the notes on the night as a whole; a run's own warnings are in its entry under "runs".
    object["warnings"] = nightNotes(report);
    return object;
}

} // namespace vfocus_night
