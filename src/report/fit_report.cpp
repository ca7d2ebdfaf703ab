/*
 * Turns a FitReport into what a person or another program reads: reportText builds the plain text,
 * reportJson the JSON object, and distinctWarnings the merged list of warnings. The text skips a
 * model that could not be fitted, while the JSON carries its error, so the text alone does not
 * tell of a failure. Both forms name the best supported model found by bestSupportedOf, which
 * compares only the fits that succeeded. Nothing is kept between calls.
 */
#include "report/fit_report.h"

#include "report/sigma_text.h"

#include "fit/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>

namespace report {

namespace {

using fit::fixedText;
using Json = nlohmann::ordered_json;

std::vector<std::size_t> linesOf(const std::vector<fit::Reading> &readings)
{
    std::vector<std::size_t> lines;
    for (const fit::Reading &reading : readings)
        lines.push_back(reading.line);
    return lines;
}

Json fitJson(const fit::Fit &fit, const std::vector<std::string> &warnings)
{
    Json object{{"model", fit::modelName(fit.model)},
                {"readings", fit.readings},
                {"weighted", fit.weighted},
                {"best_focus", fit.bestFocus},
                {"sigma", fit.sigma}};
    // Without a finite sigma there is no interval; the key stays, with null, so that readers can
    // count on finding it.
    object["interval_95"] = std::isfinite(fit.sigma)
                                ? Json::array({fit.interval95Low, fit.interval95High})
                                : Json(nullptr);
    object["extrapolated"] = fit.extrapolated;
    // Unlike interval_95, this key and falling_readings are left out when the fit has no such
    // value.
    if (fit.zeroCrossingDistance)
        object["zero_crossing_distance"] = *fit.zeroCrossingDistance;
    object["r_squared"] = fit.rSquared;
    Json parameters = Json::object();
    for (const fit::Parameter &parameter : fit.parameters)
        parameters[parameter.name] = parameter.value;
    object["parameters"] = parameters;
    if (fit.fallingReadings)
        object["falling_readings"] = *fit.fallingReadings;
    object["rejected"] = linesOf(fit.rejected);
    object["warnings"] = warnings;
    return object;
}

Json reportFocusJson(const runfile::ReportFocus &focus)
{
    // Both keys start as null and so are present even without a value; width appears only when it
    // is known.
    Json object{{"best_focus", nullptr}, {"fitting", nullptr}};
    if (focus.position)
        object["best_focus"] = *focus.position;
    if (focus.fitting)
        object["fitting"] = *focus.fitting;
    if (focus.width)
        object["width"] = *focus.width;
    return object;
}

/// For more than one model: the best supported of those that fitted, and its Akaike weight.
std::optional<std::pair<fit::Model, double>> bestSupportedOf(const FitReport &report)
{
    if (report.outcomes.size() < 2)
        return std::nullopt;
    std::vector<fit::Fit> fits;
    for (const ModelOutcome &outcome : report.outcomes)
        if (outcome.fit)
            fits.push_back(*outcome.fit);
    const std::optional<fit::Support> support = fit::bestSupported(fits);
    if (!support)
        return std::nullopt;
    // support->fit counts within `fits`, which has no entry for a failed model, so it must not be
    // used on report.outcomes: when the first of three models failed, index 0 here is the second
    // outcome.
    return std::pair{fits[support->fit].model, support->akaikeWeight};
}

} // namespace

std::string fitSummary(const fit::Fit &fit)
{
    return std::string(fit::modelName(fit.model)) + ": best focus " +
           valueWithSigma(fit.bestFocus, fit.sigma) + ", R² " + fixedText(fit.rSquared, 4);
}

std::string reportText(const FitReport &report)
{
    std::string text;
    for (const ModelOutcome &outcome : report.outcomes) {
        if (!outcome.fit)
            continue;
        const fit::Fit &fit = *outcome.fit;
        // Each fit's block ends with a newline, so one more puts a blank line between two fits.
        if (!text.empty())
            text += '\n';
        text += "Model: " + std::string(fit::modelName(fit.model)) + ", " +
                std::to_string(fit.readings) + " readings";
        if (fit.weighted)
            text += ", weighted by 1/error²";
        text += "\nBest focus: " + valueWithSigma(fit.bestFocus, fit.sigma) + '\n';
        // Where sigma is rounding, there is no interval to give.
        if (const auto precision = sigmaPrecision(fit.bestFocus, fit.sigma);
            fit.readings < fit::Fit::fewReadings && precision) {
            // Each fitted parameter uses up one reading: 5 readings and 3 parameters leave 2
            // degrees of freedom.
            const std::size_t degrees = fit.readings - fit.parameters.size();
            text += "95 % interval: " + shownText(fit.interval95Low, precision) + " to " +
                    shownText(fit.interval95High, precision) + " (the sigma rests on " +
                    std::to_string(degrees) +
                    (degrees == 1 ? " degree of freedom)\n" : " degrees of freedom)\n");
        }
        // Shown to the decimal place of the best focus, whose sigma sets the precision here too.
        if (fit.zeroCrossingDistance)
            text += "Zero-crossing distance: " +
                    shownText(*fit.zeroCrossingDistance, sigmaPrecision(fit.bestFocus, fit.sigma)) +
                    '\n';
        text += "R²: " + fixedText(fit.rSquared, 4) + '\n';
        if (!fit.rejected.empty()) {
            std::string lines;
            for (const std::size_t line : linesOf(fit.rejected))
                lines += (lines.empty() ? "" : ", ") + std::to_string(line);
            text += std::string("Rejected as outliers: ") +
                    (fit.rejected.size() == 1 ? "line " : "lines ") + lines + '\n';
        }
    }
    // The title goes in front only now, because the blank line between fits depends on `text`
    // being empty before the first one.
    if (!report.runTitle.empty())
        text = report.runTitle + '\n' + text;
    if (report.report) {
        text += "Report: ";
        text +=
            report.report->position ? fit::numberText(*report.report->position) : "no best focus";
        if (report.report->fitting)
            text += " (" + *report.report->fitting + ")";
        // The writer's own check of its result, shown beside it rather than fitted.
        if (report.report->width && report.report->position && !report.report->measuredBy.empty())
            text += ", " + report.report->measuredBy + " measured " +
                    fit::numberText(*report.report->width) + " at " +
                    fit::numberText(*report.report->position);
        text += '\n';
    }
    if (const auto best = bestSupportedOf(report))
        text += "Best supported: " + std::string(fit::modelName(best->first)) + " (Akaike weight " +
                fixedText(best->second, 2) + ")\n";
    return text;
}

std::vector<std::string> distinctWarnings(const FitReport &report)
{
    std::vector<std::string> all = report.fileWarnings;
    // Seeded with the file's warnings, so a fit that repeats one adds nothing. insert reports true
    // only for a text not met before, which keeps the fits' warnings in order of first appearance.
    std::unordered_set<std::string> seen(all.begin(), all.end());
    for (const std::vector<std::string> &warnings : report.fitWarnings)
        for (const std::string &warning : warnings)
            if (seen.insert(warning).second)
                all.push_back(warning);
    return all;
}

Json errorJson(const std::string &message, std::size_t line)
{
    Json error{{"message", message}};
    if (line != 0)
        error["line"] = line;
    return Json{{"error", error}};
}

Json reportJson(const FitReport &report)
{
    std::vector<Json> fits;
    // The index is shared: fitWarnings[i] must belong to outcomes[i], and must exist for every
    // model that was fitted.
    for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
        const ModelOutcome &outcome = report.outcomes[i];
        if (outcome.fit) {
            std::vector<std::string> warnings = report.fileWarnings;
            warnings.insert(warnings.end(), report.fitWarnings[i].begin(),
                            report.fitWarnings[i].end());
            fits.push_back(fitJson(*outcome.fit, warnings));
        } else {
            Json failed{{"model", fit::modelName(outcome.model)}};
            // update merges the "error" key in beside "model", so that a failed model in a list
            // can still be told by name.
            failed.update(errorJson(outcome.error, outcome.errorLine));
            fits.push_back(failed);
        }
    }
    Json object;
    // One model gives its object directly, with no "fits" around it, and a lone failure is the
    // bare error object without the model's name. Two models or more give the list, even if all of
    // them failed.
    if (fits.size() == 1 && report.outcomes.front().fit)
        object = fits.front();
    else if (fits.size() == 1)
        object = errorJson(report.outcomes.front().error, report.outcomes.front().errorLine);
    else
        object = Json{{"fits", fits}};
    // A lone model that failed gets no "report" key; among several models the key is added
    // whatever their outcomes.
    if (report.report && (fits.size() > 1 || report.outcomes.front().fit))
        object["report"] = reportFocusJson(*report.report);
    if (const auto best = bestSupportedOf(report))
        object["best_supported"] = {{"model", fit::modelName(best->first)},
                                    {"akaike_weight", best->second}};
    if (!report.run.is_null())
        object["run"] = report.run;
    return object;
}

} // namespace report
