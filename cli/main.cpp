/*
 * Calculates a focus result from texts given on the command line and prints it as plain lines or
 * as one JSON object. The decimal separator is read first, because the option parser, the
 * calculation and the reading checks are all handed the same one. In plain mode refusals and
 * warnings go to stderr; with JSON they are part of the object on stdout. The exit status is 0 for
 * a result, help or version, 1 when the calculation gives none, and 2 for a usage error.
 */
#include "calc_options.h"
#include "reading_checks.h"

#include "focus/calculate_focus.h"
#include "focus/error_text.h"
#include "focus/errors.h"
#include "ui/regional_settings.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

#ifndef VFOCUS_VERSION
// Must be a string literal: the version output joins it to its neighbours at compile time.
#define VFOCUS_VERSION "unknown"
#endif

namespace {

using Json = nlohmann::ordered_json;

// Arguments are bytes as the user gave them; invalid UTF-8 cannot go into JSON unchanged, so it
// is shown with replacement characters there rather than failing the report.
void printJson(const Json &object)
{
    std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

int calculate(const cli::CalcOptions &options, const std::string &separator)
{
    using focus::TCalculateOutcome;
    try {
        const TCalculateOutcome outcome = focus::CalculateFocus(options.texts, separator);
        if (outcome.Kind == TCalculateOutcome::EmptyField) {
            const std::string field(focus::focusFieldCaption(outcome.Field));
            if (options.json)
                printJson(Json{{"empty", field}});
            else
                std::cerr << field << " is empty.\n";
            return 1;
        }

        std::vector<std::string> warnings;
        if (options.check)
            warnings = cli::readingWarnings(options.texts, separator);
        if (options.json) {
            // An exception from std::stol is no focus::Exception, so it passes the handler below
            // and is reported by main.
            Json result{{"best_focus", std::stol(outcome.BestFocusText)},
                        {"uncertainty", std::stol(outcome.UncertaintyText)}};
            // The key is there only when checks were asked for, so an empty array means they ran
            // and found nothing.
            if (options.check)
                result["warnings"] = warnings;
            printJson(result);
        } else {
            std::cout << "Best focus: " << outcome.BestFocusText << '\n'
                      << "Uncertainty: " << outcome.UncertaintyText << '\n';
            // Empty unless checks were asked for; warnings leave the exit status at 0.
            for (const std::string &warning : warnings)
                std::cerr << "warning: " << warning << '\n';
        }
        return 0;
    } catch (const focus::Exception &error) {
        if (options.json)
            printJson(Json{{"error", {{"kind", error.kind()}, {"message", error.message()}}}});
        else
            std::cerr << focus::withClosingFullStop(error.message()) << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::string separator = ui::readDecimalSeparator();
    const cli::CalcOptions options =
        cli::parseCalcOptions(std::vector<std::string>(argv + 1, argv + argc), separator);
    switch (options.action) {
    case cli::CalcOptions::Help: std::cout << cli::helpText; return 0;
    case cli::CalcOptions::Version: std::cout << "vfocus-calc " VFOCUS_VERSION "\n"; return 0;
    case cli::CalcOptions::UsageError:
        std::cerr << "vfocus-calc: " << options.problem << '\n' << cli::usageText;
        return 2;
    case cli::CalcOptions::Calculate: break;
    }
    try {
        return calculate(options, separator);
    } catch (const std::exception &error) {
        std::cerr << "vfocus-calc: " << error.what() << '\n';
        return 1;
    }
}
