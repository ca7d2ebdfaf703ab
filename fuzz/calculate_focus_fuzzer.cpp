// CalculateFocus on six texts: the first byte picks the separator as for ReadWidth, by its value
// modulo 3 ("0" for ".", "1" for ",", "2" for U+066B); the rest is split at line feeds into the
// texts of edPos1, edPos2, edPos3, edFWHM1, edFWHM2, edFWHM3 (missing ones are empty).
//
// Properties: the outcome is one the exact model allows; an empty field outcome names the first
// empty field; a conversion error names one field's whole text; the result texts are plain
// decimal 32-bit numbers; and the process locale changes nothing.

#include "fuzz_support.h"

#include "focus/calculate_focus.h"

#include <algorithm>

using focus::TCalculateOutcome;
using focus::TFocusField;
using fuzzsupport::require;

namespace {

using CalculateOutcome = exact_model::Outcome<TCalculateOutcome>;

CalculateOutcome calculate(const focus::TFocusTexts &texts, std::string_view separator)
{
    return exact_model::coreOutcome<TCalculateOutcome>(
        [&] { return focus::CalculateFocus(texts, separator); });
}

bool isPlainDecimal(const std::string &text)
{
    const std::string_view digits = std::string_view(text).substr(text.starts_with('-') ? 1 : 0);
    return !digits.empty() && digits.size() <= 10 && (digits == "0" || digits[0] != '0') &&
           std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           text != "-0" && std::stoll(text) >= INT32_MIN && std::stoll(text) <= INT32_MAX;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view separator = fuzzsupport::separatorFor(data[0]);
    const std::string_view input(reinterpret_cast<const char *>(data) + 1, size - 1);
    focus::TFocusTexts texts;
    std::size_t start = 0;
    for (const TFocusField field : focus::allFocusFields) {
        if (start > input.size())
            break;
        const std::size_t end = std::min(input.find('\n', start), input.size());
        texts[field] = std::string(input.substr(start, end - start));
        start = end + 1;
    }
    std::string shown = "separator " + exact_model::quote(separator) + ", texts";
    for (const TFocusField field : focus::allFocusFields)
        shown += " " + exact_model::quote(texts[field]);

    const CalculateOutcome outcome = calculate(texts, separator);
    const auto allowed = exact_model::calculateFocus(texts, separator);
    if (!exact_model::allowedByModel(outcome, allowed)) {
        std::string expected;
        for (const auto &model : allowed)
            expected += "\n  model: " + exact_model::describe(model);
        fuzzsupport::fail("the outcome is one the exact model allows",
                          shown + "\n  core:  " + exact_model::describe(outcome) + expected);
    }
    require(exact_model::sameOutcome(
                outcome, fuzzsupport::underCLocale([&] { return calculate(texts, separator); })),
            "the outcome does not depend on the process locale", shown);

    if (const auto *failure = std::get_if<exact_model::Failure>(&outcome)) {
        if (failure->kind == "EConvertError") {
            const bool namesAField = std::any_of(
                focus::allFocusFields.begin(), focus::allFocusFields.end(), [&](TFocusField field) {
                    const std::string quoted = "'" + texts[field] + "' is not a valid ";
                    const std::string kind =
                        field <= TFocusField::edPos3 ? "integer" : "floating point";
                    return failure->message == quoted + kind + " value";
                });
            require(namesAField, "a conversion error names one field's whole text", shown);
        }
        return 0;
    }
    const auto &result = std::get<TCalculateOutcome>(outcome);
    if (result.Kind == TCalculateOutcome::EmptyField) {
        const auto firstEmpty =
            std::find_if(focus::allFocusFields.begin(), focus::allFocusFields.end(),
                         [&](TFocusField field) { return texts[field].empty(); });
        require(firstEmpty != focus::allFocusFields.end() && *firstEmpty == result.Field,
                "the empty field outcome names the first empty field", shown);
        return 0;
    }
    require(isPlainDecimal(result.BestFocusText) && isPlainDecimal(result.UncertaintyText),
            "the results are plain decimal 32-bit numbers", shown);
    require(!result.UncertaintyText.starts_with('-'), "the uncertainty is never negative", shown);
    return 0;
}
