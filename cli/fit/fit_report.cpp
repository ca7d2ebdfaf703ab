/*
 * Renders the outcome of fitting a run, as text to read and as JSON for programs. In the text the
 * best focus is rounded by its standard error: precisionFor settles the decimals, and
 * valueWithSigma applies them for fitSummary and reportText. The JSON takes the numbers unrounded.
 * FitReport's fitWarnings runs parallel to its outcomes, since reportJson reads both with one
 * index, so a failed model needs an entry there too.
 */
#include "fit_report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <unordered_set>
#include <utility>

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

std::string fixed(double value, int decimals)
{
    // Room for both extremes: the largest double has 309 digits before the point and is shown
    // without decimals, and the smallest, shown by withoutSigma, takes "0." and 331 decimals; a
    // sign may be added to either. std::to_chars writes '.' whatever the locale.
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string shortest(double value)
{
    // The fewest digits that read back as the same double, at most 24 characters.
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

/// How a value ± sigma is shown: sigma rounded to two significant digits, and the value to the
/// same decimal place, which puts it within a twentieth of sigma of itself; where sigma is ten
/// or more, both to whole units.
struct Precision {
    int decimals = 0;
    double sigma = 0;
};

/// Nothing when sigma is unknown, or so small beside the value (a few units in its last place)
/// that it is rounding, not a spread.
std::optional<Precision> precisionFor(double value, double sigma)
{
    // Four times the gap from the value to the next double, the same for a negative value as for
    // its positive. Near 12000 the gap is about 1.8e-12, so sigma has to exceed some 7e-12 to
    // count.
    const double resolution = 4 * (std::nextafter(std::abs(value), INFINITY) - std::abs(value));
    // Written as a negation so that a NaN resolution, which an infinite or NaN value produces,
    // also ends here. A sigma of zero or below fails the same test.
    if (!std::isfinite(sigma) || !(sigma > resolution))
        return std::nullopt;
    // The power of ten of sigma's first digit: 1 for 34.7, -2 for 0.0347.
    auto exponent = static_cast<int>(std::floor(std::log10(sigma)));
    // Two digits of sigma: the rounding may carry into a third (9.96 is 10).
    if (std::round(sigma / std::pow(10.0, exponent - 1)) >= 100)
        ++exponent;
    // What one unit of sigma's second digit is worth. For 0.0347 that is 0.001, which gives a
    // sigma of 0.035 and 3 decimals; for 9.96, carried to exponent 1, it is 1, which gives 10 and
    // no decimals.
    const double place = std::pow(10.0, exponent - 1);
    // Decimals stop at 0, so for a sigma of 347 sigma becomes 350 while the value keeps its whole
    // units.
    return Precision{std::max(0, 1 - exponent), std::round(sigma / place) * place};
}

/// A value without a sigma to go by: in fixed notation to eight significant digits, without
/// trailing zeros.
std::string withoutSigma(double value)
{
    // Zero has no logarithm and is handled apart. 1234.5678 has exponent 3 and gets 4 decimals,
    // eight digits in all; from 1e8 up the count turns negative and is held at 0 below, which
    // keeps every whole digit.
    const int digits =
        value == 0 ? 0 : 7 - static_cast<int>(std::floor(std::log10(std::abs(value))));
    std::string text = fixed(value, std::max(0, digits));
    // Zeros are stripped only behind a decimal point; otherwise 12000000 would shrink to 12.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        // When all decimals were zeros the point is left over: "12000.000" becomes "12000." and
        // then "12000".
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

std::string shown(double value, const std::optional<Precision> &precision)
{
    return precision ? fixed(value, precision->decimals) : withoutSigma(value);
}

std::vector<std::size_t> linesOf(const std::vector<fit::Reading> &readings)
{
    std::vector<std::size_t> lines;
    for (const fit::Reading &reading : readings)
        lines.push_back(reading.line);
    return lines;
}

Json fitJson(const fit::Fit &fit, const std::vector<std::string> &warnings)
{
    // Keys come out in the order they are added. A sigma that is not finite is printed as null by
    // the JSON library. Optional values are left out when unset, unlike in reportFocusJson, which
    // keeps its keys with null.
    Json object{{"model", fit::modelName(fit.model)},
                {"readings", fit.readings},
                {"weighted", fit.weighted},
                {"best_focus", fit.bestFocus},
                {"sigma", fit.sigma},
                {"extrapolated", fit.extrapolated}};
    if (fit.uncertainty)
        object["uncertainty"] = *fit.uncertainty;
    object["r_squared"] = fit.rSquared;
    // Made an object from the start, so a fit without parameters gives {} and not null.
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
    Json object{{"best_focus", nullptr}, {"fitting", nullptr}};
    if (focus.position)
        object["best_focus"] = *focus.position;
    if (focus.fitting)
        object["fitting"] = *focus.fitting;
    return object;
}

/// For more than one model: the best supported of those that fitted, and its Akaike weight.
std::optional<std::pair<fit::Model, double>> bestSupportedOf(const FitReport &report)
{
    // Counts the models tried, not those that fitted.
    if (report.outcomes.size() < 2)
        return std::nullopt;
    // Holds the successful fits only, so support->fit is an index into this list and not into
    // report.outcomes.
    std::vector<fit::Fit> fits;
    for (const ModelOutcome &outcome : report.outcomes)
        if (outcome.fit)
            fits.push_back(*outcome.fit);
    const std::optional<fit::Support> support = fit::bestSupported(fits);
    if (!support)
        return std::nullopt;
    return std::pair{fits[support->fit].model, support->akaikeWeight};
}

} // namespace

// For example, 12345.678 with sigma 0.347 gives "12345.68 ± 0.35".
std::string valueWithSigma(double value, double sigma)
{
    const std::optional<Precision> precision = precisionFor(value, sigma);
    if (precision)
        return shown(value, precision) + " ± " + fixed(precision->sigma, precision->decimals);
    // Without a precision, a finite sigma was too small to show and reads as 0; an infinite or NaN
    // one is unknown.
    return withoutSigma(value) + (std::isfinite(sigma) ? " ± 0" : " (sigma unknown)");
}

std::string fitSummary(const fit::Fit &fit)
{
    return std::string(fit::modelName(fit.model)) + ": best focus " +
           valueWithSigma(fit.bestFocus, fit.sigma) + ", R² " + fixed(fit.rSquared, 4);
}

// Models that could not be fitted are passed over; their errors are left to the caller.
std::string reportText(const FitReport &report)
{
    std::string text;
    for (const ModelOutcome &outcome : report.outcomes) {
        if (!outcome.fit)
            continue;
        const fit::Fit &fit = *outcome.fit;
        // Tests the text and not the index, so a failed first model leaves no blank line at the
        // top.
        if (!text.empty())
            text += '\n';
        text += "Model: " + std::string(fit::modelName(fit.model)) + ", " +
                std::to_string(fit.readings) + " readings";
        if (fit.weighted)
            text += ", weighted by 1/error²";
        text += "\nBest focus: " + valueWithSigma(fit.bestFocus, fit.sigma) + '\n';
        // Rounded to the decimals of the best focus above it, not by its own size.
        if (fit.uncertainty)
            text +=
                "Uncertainty: " + shown(*fit.uncertainty, precisionFor(fit.bestFocus, fit.sigma)) +
                '\n';
        text += "R²: " + fixed(fit.rSquared, 4) + '\n';
        if (!fit.rejected.empty()) {
            std::string lines;
            for (const std::size_t line : linesOf(fit.rejected))
                lines += (lines.empty() ? "" : ", ") + std::to_string(line);
            text += std::string("Rejected as outliers: ") +
                    (fit.rejected.size() == 1 ? "line " : "lines ") + lines + '\n';
        }
    }
    if (report.report) {
        text += "Report: ";
        text += report.report->position ? shortest(*report.report->position) : "no best focus";
        if (report.report->fitting)
            text += " (" + *report.report->fitting + ")";
        text += '\n';
    }
    if (const auto best = bestSupportedOf(report))
        text += "Best supported: " + std::string(fit::modelName(best->first)) + " (Akaike weight " +
                fixed(best->second, 2) + ")\n";
    return text;
}

// File warnings come first, copied as they are, then each fit's in order. A text already seen is
// dropped, so a warning repeated by several models appears once.
std::vector<std::string> distinctWarnings(const FitReport &report)
{
    std::vector<std::string> all = report.fileWarnings;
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
            // Each fit repeats the file's warnings ahead of its own, so its object is complete by
            // itself.
            std::vector<std::string> warnings = report.fileWarnings;
            warnings.insert(warnings.end(), report.fitWarnings[i].begin(),
                            report.fitWarnings[i].end());
            fits.push_back(fitJson(*outcome.fit, warnings));
        } else {
            Json failed{{"model", fit::modelName(outcome.model)}};
            // Puts the "error" key beside "model", so a failed fit can still be told by its name
            // in the list.
            failed.update(errorJson(outcome.error, outcome.errorLine));
            fits.push_back(failed);
        }
    }
    Json object;
    // A single outcome becomes the top-level object itself, without "fits" around it; if it
    // failed, only its error is given, without the model's name. front() is read here and below,
    // so the report needs at least one outcome.
    if (fits.size() == 1 && report.outcomes.front().fit)
        object = fits.front();
    else if (fits.size() == 1)
        object = errorJson(report.outcomes.front().error, report.outcomes.front().errorLine);
    else
        object = Json{{"fits", fits}};
    // Left out when the object is just the error of a single model.
    if (report.report && (fits.size() > 1 || report.outcomes.front().fit))
        object["report"] = reportFocusJson(*report.report);
    if (const auto best = bestSupportedOf(report))
        object["best_supported"] = {{"model", fit::modelName(best->first)},
                                    {"akaike_weight", best->second}};
    return object;
}

} // namespace cli
