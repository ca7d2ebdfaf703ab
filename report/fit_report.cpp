/*
 * Renders the outcomes of fitting a run as plain text, as JSON and as a one-line summary. Both
 * full reports walk the outcomes in order, but the text leaves failed models out while the JSON
 * gives them an error object. In the text sigma decides how many decimals the best focus gets; the
 * JSON takes the doubles unrounded. Numbers in the text go through std::to_chars, so the locale
 * does not change them.
 */
#include "report/fit_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_set>

namespace report {

namespace {

using Json = nlohmann::ordered_json;

std::string fixed(double value, int decimals)
{
    // The largest double has 309 digits before the point; sign, point and the few decimals asked
    // for here still fit.
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string shortest(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

/// The decimals that show sigma to two significant figures, up to six; nothing when sigma is
/// unknown or rounds to zero at six, and the values are then shown to eight figures.
std::optional<int> decimalsFor(double sigma)
{
    // Below 5e-7 six decimals would print 0.000000. Returning here also keeps zero and negative
    // values away from log10.
    if (!std::isfinite(sigma) || sigma < 5e-7)
        return std::nullopt;
    // For 0.065 the floor of log10 is -2, giving 3 decimals; for 250 it is 2, and the -1 is
    // clamped to 0.
    return std::clamp(1 - static_cast<int>(std::floor(std::log10(sigma))), 0, 6);
}

std::string shown(double value, std::optional<int> decimals)
{
    if (decimals)
        return fixed(value, *decimals);
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 8).ptr;
    return std::string(text, end);
}

Json fitJson(const fit::Fit &fit, const std::vector<std::string> &warnings)
{
    Json object{{"model", fit::modelName(fit.model)},
                {"readings", fit.readings},
                {"weighted", fit.weighted},
                {"best_focus", fit.bestFocus},
                {"sigma", fit.sigma}};
    if (fit.uncertainty)
        object["uncertainty"] = *fit.uncertainty;
    object["r_squared"] = fit.rSquared;
    // Starts as an object so that a fit without parameters gives {} and not null.
    Json parameters = Json::object();
    for (const fit::Parameter &parameter : fit.parameters)
        parameters[parameter.name] = parameter.value;
    object["parameters"] = parameters;
    if (fit.fallingReadings)
        object["falling_readings"] = *fit.fallingReadings;
    object["warnings"] = warnings;
    return object;
}

Json reportFocusJson(const runfile::ReportFocus &focus)
{
    // Both keys are there from the start, so an absent value shows as null.
    Json object{{"best_focus", nullptr}, {"fitting", nullptr}};
    if (focus.position)
        object["best_focus"] = *focus.position;
    if (focus.fitting)
        object["fitting"] = *focus.fitting;
    return object;
}

} // namespace

std::string valueWithSigma(double value, double sigma)
{
    const std::optional<int> decimals = decimalsFor(sigma);
    if (decimals)
        return shown(value, decimals) + " ± " + shown(sigma, decimals);
    // Without decimals sigma is either finite but too small to show, or not finite.
    return shown(value, decimals) + (std::isfinite(sigma) ? " ± 0" : " (sigma unknown)");
}

std::string fitSummary(const fit::Fit &fit)
{
    return std::string(fit::modelName(fit.model)) + ": best focus " +
           valueWithSigma(fit.bestFocus, fit.sigma) + ", R² " + fixed(fit.rSquared, 4);
}

std::string reportText(const FitReport &report)
{
    std::string text;
    for (const ModelOutcome &outcome : report.outcomes) {
        if (!outcome.fit)
            continue;
        const fit::Fit &fit = *outcome.fit;
        // Each block ends with a line break, so one more leaves a blank line between models.
        if (!text.empty())
            text += '\n';
        text += "Model: " + std::string(fit::modelName(fit.model)) + ", " +
                std::to_string(fit.readings) + " readings";
        if (fit.weighted)
            text += ", weighted by 1/error²";
        text += "\nBest focus: " + valueWithSigma(fit.bestFocus, fit.sigma) + '\n';
        // Uses sigma's decimals, to match the best focus above it.
        if (fit.uncertainty)
            text += "Uncertainty: " + shown(*fit.uncertainty, decimalsFor(fit.sigma)) + '\n';
        text += "R²: " + fixed(fit.rSquared, 4) + '\n';
    }
    if (report.report) {
        text += "Report: ";
        text += report.report->position ? shortest(*report.report->position) : "no best focus";
        if (report.report->fitting)
            text += " (" + *report.report->fitting + ")";
        text += '\n';
    }
    return text;
}

std::vector<std::string> distinctWarnings(const FitReport &report)
{
    std::vector<std::string> all = report.fileWarnings;
    // Seeded with the file's warnings, so a fit's warning that repeats one is dropped; the rest
    // keep the order of first appearance.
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
    for (std::size_t i = 0; i < report.outcomes.size(); ++i) {
        const ModelOutcome &outcome = report.outcomes[i];
        if (outcome.fit) {
            // fitWarnings runs parallel to outcomes: entry i must exist for every outcome that has
            // a fit.
            std::vector<std::string> warnings = report.fileWarnings;
            warnings.insert(warnings.end(), report.fitWarnings[i].begin(),
                            report.fitWarnings[i].end());
            fits.push_back(fitJson(*outcome.fit, warnings));
        } else {
            Json failed{{"model", fit::modelName(outcome.model)}};
            // Merges the "error" key in beside "model".
            failed.update(errorJson(outcome.error, outcome.errorLine));
            fits.push_back(failed);
        }
    }
    Json object;
    // A lone outcome is written bare, as its fit or as an error without the model's name; several
    // go in a "fits" list.
    if (fits.size() == 1 && report.outcomes.front().fit)
        object = fits.front();
    else if (fits.size() == 1)
        object = errorJson(report.outcomes.front().error, report.outcomes.front().errorLine);
    else
        object = Json{{"fits", fits}};
    // A lone failure stays a plain error object, without the report's result.
    if (report.report && (fits.size() > 1 || report.outcomes.front().fit))
        object["report"] = reportFocusJson(*report.report);
    return object;
}

} // namespace report
