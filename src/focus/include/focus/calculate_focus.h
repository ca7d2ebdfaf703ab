#pragma once

#include "focus/focus_estimate.h"
#include "focus/focus_fields.h"

#include <optional>
#include <string>
#include <string_view>

namespace focus {

/// The six texts as numbers and what the V model makes of them, or the first empty field.
struct TFocusEvaluation {
    std::optional<TFocusField> EmptyField; ///< the first empty field; nothing else is set then
    TFocusReadings Readings;
    TFocusEstimate Estimate;
};

struct TCalculateOutcome {
    enum TKind { EmptyField, Results };
    TKind Kind = EmptyField;
    TFocusField Field = TFocusField::edPos1; ///< for EmptyField: the field to take the focus
    std::string BestFocusText;               ///< for Results: the text for the best focus
    std::string UncertaintyText;             ///< for Results: the text for the uncertainty
};

/// Reads the six texts as numbers: the widths first, then the positions, each in field order, so
/// that the first text that fails is the one reported. Throws the readers' errors.
TFocusReadings ReadFocusReadings(const TFocusTexts &texts, std::string_view decimalSeparator);

/// The first empty field in TFocusField order if there is one; otherwise the widths and then
/// the positions are read and estimated. Errors of the readers and of the estimate leave it
/// unchanged.
TFocusEvaluation EvaluateFocus(const TFocusTexts &texts, std::string_view decimalSeparator);

/// The Calculate command: EvaluateFocus, with the estimate written as decimal texts.
TCalculateOutcome CalculateFocus(const TFocusTexts &texts, std::string_view decimalSeparator);

} // namespace focus
