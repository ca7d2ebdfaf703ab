/*
 * Takes the six input texts to the two result texts. CalculateFocus first looks for an empty field
 * and, if it finds one, returns that field without converting anything. Otherwise
 * ReadFocusReadings converts the texts and the estimate's shown values are written out as text.
 */
#include "calculate_focus.h"

#include "number_readers.h"

namespace focus {

std::string_view focusFieldCaption(TFocusField field)
{
    switch (field) {
    case TFocusField::edPos1: return "Distance 1";
    case TFocusField::edPos2: return "Distance 2";
    case TFocusField::edPos3: return "Distance 3";
    case TFocusField::edFWHM1: return "FWHM 1";
    case TFocusField::edFWHM2: return "FWHM 2";
    case TFocusField::edFWHM3: return "FWHM 3";
    }
    return {};
}

TFocusReadings ReadFocusReadings(const TFocusTexts &texts, std::string_view decimalSeparator)
{
    // Widths first: their errors are reported before any position is looked at.
    TFocusReadings readings;
    // Only widths take the decimal separator; positions are read without one.
    readings.F1 = ReadWidth(texts[TFocusField::edFWHM1], decimalSeparator);
    readings.F2 = ReadWidth(texts[TFocusField::edFWHM2], decimalSeparator);
    readings.F3 = ReadWidth(texts[TFocusField::edFWHM3], decimalSeparator);
    readings.P1 = ReadPosition(texts[TFocusField::edPos1]);
    readings.P2 = ReadPosition(texts[TFocusField::edPos2]);
    readings.P3 = ReadPosition(texts[TFocusField::edPos3]);
    return readings;
}

TCalculateOutcome CalculateFocus(const TFocusTexts &texts, std::string_view decimalSeparator)
{
    TCalculateOutcome outcome;
    // The order of allFocusFields decides which of several empty fields is reported.
    for (const TFocusField field : allFocusFields) {
        if (texts[field].empty()) {
            outcome.Kind = TCalculateOutcome::EmptyField;
            outcome.Field = field;
            return outcome;
        }
    }

    // Nothing is caught here, so an exception from reading or estimating reaches the caller in
    // place of an outcome.
    const TFocusEstimate estimate = EstimateFocus(ReadFocusReadings(texts, decimalSeparator));
    outcome.Kind = TCalculateOutcome::Results;
    outcome.BestFocusText = std::to_string(estimate.BestFocusShown);
    outcome.UncertaintyText = std::to_string(estimate.UncertaintyShown);
    return outcome;
}

} // namespace focus
