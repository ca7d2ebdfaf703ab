/*
 * Turns six field texts into either the first empty field or the texts of an estimate.
 * CalculateFocus calls EvaluateFocus, which looks for empty texts before ReadFocusReadings parses
 * any of them. Exceptions from reading or estimating are not caught here and reach the caller.
 */
#include "focus/calculate_focus.h"

#include "focus/number_readers.h"

namespace focus {

TFocusReadings ReadFocusReadings(const TFocusTexts &texts, std::string_view decimalSeparator)
{
    // Widths first: their errors are reported before any position is looked at.
    TFocusReadings readings;
    readings.F1 = ReadWidth(texts[TFocusField::edFWHM1], decimalSeparator);
    readings.F2 = ReadWidth(texts[TFocusField::edFWHM2], decimalSeparator);
    readings.F3 = ReadWidth(texts[TFocusField::edFWHM3], decimalSeparator);
    readings.P1 = ReadPosition(texts[TFocusField::edPos1]);
    readings.P2 = ReadPosition(texts[TFocusField::edPos2]);
    readings.P3 = ReadPosition(texts[TFocusField::edPos3]);
    return readings;
}

// Stops at the first empty text, so the order of allFocusFields decides which field is named when
// several are empty; Readings and Estimate are then left unfilled.
TFocusEvaluation EvaluateFocus(const TFocusTexts &texts, std::string_view decimalSeparator)
{
    TFocusEvaluation evaluation;
    for (const TFocusField field : allFocusFields) {
        if (texts[field].empty()) {
            evaluation.EmptyField = field;
            return evaluation;
        }
    }
    evaluation.Readings = ReadFocusReadings(texts, decimalSeparator);
    evaluation.Estimate = EstimateFocus(evaluation.Readings);
    return evaluation;
}

TCalculateOutcome CalculateFocus(const TFocusTexts &texts, std::string_view decimalSeparator)
{
    const TFocusEvaluation evaluation = EvaluateFocus(texts, decimalSeparator);
    TCalculateOutcome outcome;
    // Has to be tested before Estimate is used: with EmptyField set, no estimate was calculated.
    if (evaluation.EmptyField) {
        outcome.Kind = TCalculateOutcome::EmptyField;
        outcome.Field = *evaluation.EmptyField;
        return outcome;
    }
    outcome.Kind = TCalculateOutcome::Results;
    outcome.BestFocusText = std::to_string(evaluation.Estimate.BestFocusShown);
    outcome.UncertaintyText = std::to_string(evaluation.Estimate.UncertaintyShown);
    return outcome;
}

} // namespace focus
