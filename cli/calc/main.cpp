/*
 * Takes vfocus-calc from its arguments to its exit status: the parsed options choose between help,
 * version, a usage error and the calculation, which evaluates the six texts and prints plain text
 * or one JSON object. Results and JSON go to stdout, plain-text errors and warnings to stderr. The
 * status passes through checkedOutput last, after everything has been printed.
 */
#include "calc_options.h"
#include "cli/program_output.h"
#include "cli/terminal_text.h"
#include "reading_checks.h"

#include "focus/calculate_focus.h"
#include "focus/error_text.h"
#include "focus/errors.h"
#include "separator/decimal_separator.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Arguments are bytes as the user gave them; invalid UTF-8 cannot go into JSON unchanged, so it
// is shown with replacement characters there rather than failing the report.
void printJson(const Json &object)
{
    std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

int calculate(const cli::CalcOptions &options, const std::string &decimalSeparator)
{
    try {
        const focus::TFocusEvaluation evaluation =
            focus::EvaluateFocus(options.texts, decimalSeparator);
        // Tested before the estimate is used. Under --json an empty field is reported under the
        // key "empty", not as an "error".
        if (evaluation.EmptyField) {
            const std::string field(focus::focusFieldCaption(*evaluation.EmptyField));
            if (options.json)
                printJson(Json{{"empty", field}});
            else
                std::cerr << field << " is empty.\n";
            return 1;
        }

        const focus::TFocusEstimate &estimate = evaluation.Estimate;
        std::vector<std::string> warnings;
        if (options.check)
            warnings = cli::readingWarnings(evaluation.Readings, estimate);
        if (options.json) {
            Json result{{"best_focus", estimate.BestFocusShown},
                        {"uncertainty", estimate.UncertaintyShown}};
            // With --check the key is present even when the list is empty, which tells "nothing
            // found" from "not checked".
            if (options.check)
                result["warnings"] = warnings;
            printJson(result);
        } else {
            std::cout << "Best focus: " << estimate.BestFocusShown << '\n'
                      << "Uncertainty: " << estimate.UncertaintyShown << '\n';
            for (const std::string &warning : warnings)
                std::cerr << "warning: " << warning << '\n';
        }
        // After the results, which stand even when the picture cannot be written; its error
        // reaches main's handler.
        if (options.plot)
            cli::writeCalculationPlot(*options.plot, evaluation.Readings, estimate);
        return 0;
    } catch (const focus::Exception &error) {
        // Only the plain text needs its control characters escaped here; the JSON serializer
        // escapes them itself.
        if (options.json)
            printJson(Json{{"error", {{"kind", error.kind()}, {"message", error.message()}}}});
        else
            std::cerr << cli::escapeControls(focus::withClosingFullStop(error.message())) << '\n';
        return 1;
    }
}

int run(const std::vector<std::string> &arguments)
{
    const cli::CalcOptions options = cli::parseCalcOptions(arguments);
    switch (options.action) {
    case cli::CalcOptions::Help: std::cout << cli::helpText; return 0;
    case cli::CalcOptions::Version: std::cout << cli::versionText("vfocus-calc"); return 0;
    case cli::CalcOptions::UsageError:
        std::cerr << "vfocus-calc: " << cli::escapeControls(options.problem) << '\n'
                  << cli::usageText;
        return 2;
    case cli::CalcOptions::Calculate: break;
    }
    try {
        // The separator is read inside the try, so a std::exception from it, or one that calculate
        // lets through, ends in one message and status 1. Help, version and usage errors have
        // returned by now and do not depend on it.
        return calculate(options, separator::readDecimalSeparator());
    } catch (const std::exception &error) {
        std::cerr << "vfocus-calc: " << cli::escapeControls(error.what()) << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char **argv)
{
    return cli::checkedOutput("vfocus-calc", run(std::vector<std::string>(argv + 1, argv + argc)));
}
