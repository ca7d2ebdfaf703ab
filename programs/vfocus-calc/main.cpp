/*
 * Runs one calculation from the command line and reports it as text or JSON. cli::runProgram
 * receives the parser, the usage and help texts and run; run reads the decimal separator and
 * passes it with the options to calculate. There an empty field ends the work first; otherwise the
 * results and warnings are printed, and the picture is drawn last if one was asked for. The status
 * is 0 on success and 1 for an empty field or a focus::Exception.
 */
#include "cli/json_output.h"
#include "cli/program_main.h"
#include "cli/terminal_text.h"
#include "vfocus_calc/calc_options.h"

#include "focus/calculate_focus.h"
#include "focus/error_text.h"
#include "focus/errors.h"
#include "focus/reading_checks.h"
#include "separator/decimal_separator.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

int calculate(const vfocus_calc::CalcOptions &options, const std::string &decimalSeparator)
{
    try {
        const focus::TFocusEvaluation evaluation =
            focus::EvaluateFocus(options.texts, decimalSeparator);
        if (evaluation.EmptyField) {
            const std::string field(focus::focusFieldCaption(*evaluation.EmptyField));
            if (options.json)
                cli::printJson(Json{{"empty", field}});
            else
                std::cerr << field << " is empty.\n";
            return 1;
        }

        const focus::TFocusEstimate &estimate = evaluation.Estimate;
        std::vector<std::string> warnings;
        if (options.check)
            warnings = focus::readingWarnings(evaluation.Readings, estimate);
        if (options.json) {
            Json result{{"best_focus", estimate.BestFocusShown},
                        {"uncertainty", estimate.UncertaintyShown}};
            // With --check the key is present even when nothing was found, as an empty array, so a
            // reader can tell that from a run without the check.
            if (options.check)
                result["warnings"] = warnings;
            cli::printJson(result);
        } else {
            std::cout << "Best focus: " << estimate.BestFocusShown << '\n'
                      << "Uncertainty: " << estimate.UncertaintyShown << '\n';
            // Standard error keeps the warnings apart from the result on stdout; without --check
            // the list is empty.
            for (const std::string &warning : warnings)
                std::cerr << "warning: " << warning << '\n';
        }
        // After the results, which stand even when the picture cannot be written; its error
        // reaches main's handler.
        if (options.plot)
            vfocus_calc::writeCalculationPlot(*options.plot, evaluation.Readings, estimate);
        return 0;
    } catch (const focus::Exception &error) {
        // Exceptions of other types pass through to the caller.
        if (options.json)
            cli::printJson(Json{{"error", {{"kind", error.kind()}, {"message", error.message()}}}});
        else
            std::cerr << cli::escapeControls(focus::withClosingFullStop(error.message())) << '\n';
        return 1;
    }
}

int run(const vfocus_calc::CalcOptions &options)
{
    // Read outside calculate's try block, so a failure here does not become its error report.
    return calculate(options, separator::readDecimalSeparator());
}

} // namespace

int main(int argc, char **argv)
{
    return cli::runProgram<vfocus_calc::CalcOptions>({"vfocus-calc", vfocus_calc::parseCalcOptions,
                                                      vfocus_calc::calcUsageText,
                                                      vfocus_calc::calcHelpText, run},
                                                     argc, argv);
}
