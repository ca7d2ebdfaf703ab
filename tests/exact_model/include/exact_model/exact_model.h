#pragma once

// A slow, independent model of the focus calculation, built on GNU MPFR, that the core is
// compared against. Every rounding is done by MPFR in an explicitly described format (the x87
// extended format or the IEEE double), so the model does not share the core's reliance on
// `long double`, on strtold or on the compiler's evaluation of extended expressions.

#include "focus/calculate_focus.h"
#include "focus/errors.h"
#include "focus/focus_estimate.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace exact_model {

/// An error as the core reports it: the class name of `focus::Exception::kind()` and the message.
struct Failure {
    std::string kind;
    std::string message;
    bool operator==(const Failure &) const = default;
};

/// A value or the error that replaces it.
template <class T> using Outcome = std::variant<T, Failure>;

/// The position reader: spaces, a sign, digits and nothing else, within +-2147483647.
Outcome<std::int32_t> readPosition(std::string_view text);

/// Every outcome a correct width reader may give for `text`: the exact decimal value rounded to
/// the extended format and then to double, and the same value rounded directly to double. Both
/// roundings are allowed for the last bit, so the list holds one or two distinct outcomes.
std::vector<Outcome<double>> readWidth(std::string_view text, std::string_view separator);

/// The estimate, each step rounded as the x87 unit with a 64-bit significand rounds it and each
/// stored field rounded to double.
Outcome<focus::TFocusEstimate> estimateFocus(const focus::TFocusReadings &readings);

/// The Calculate command; one outcome for each combination of allowed width roundings
/// (duplicates removed).
std::vector<Outcome<focus::TCalculateOutcome>> calculateFocus(const focus::TFocusTexts &texts,
                                                              std::string_view separator);

/// Bit-for-bit equality of values: doubles by their bits (so -0 and +0 differ, as they would on
/// screen after a later step), estimates field by field, outcomes of the command by what they
/// show.
bool sameValue(double a, double b);
bool sameValue(std::int32_t a, std::int32_t b);
bool sameValue(const focus::TFocusEstimate &a, const focus::TFocusEstimate &b);
bool sameValue(const focus::TCalculateOutcome &a, const focus::TCalculateOutcome &b);

/// The same error (kind and message), or the same value bit for bit.
template <class T> bool sameOutcome(const Outcome<T> &a, const Outcome<T> &b)
{
    if (a.index() != b.index())
        return false;
    if (const Failure *failure = std::get_if<Failure>(&a))
        return *failure == std::get<Failure>(b);
    return sameValue(std::get<T>(a), std::get<T>(b));
}

/// True when `core` is one of the outcomes the model allows, bit for bit.
template <class T>
bool allowedByModel(const Outcome<T> &core, const std::vector<Outcome<T>> &allowed)
{
    for (const Outcome<T> &model : allowed)
        if (sameOutcome(core, model))
            return true;
    return false;
}

/// What the core gives for `call` in the model's terms: its value, or its error's kind and
/// message.
template <class T, class Call> Outcome<T> coreOutcome(Call call)
{
    try {
        return call();
    } catch (const focus::Exception &error) {
        return Failure{error.kind(), error.message()};
    }
}

/// Readable forms for failure reports: doubles in hexadecimal and decimal, texts quoted with
/// escapes for control bytes and a length for long texts.
std::string describe(double value);
std::string describe(const focus::TFocusEstimate &estimate);
std::string describe(const focus::TCalculateOutcome &outcome);
std::string describe(const focus::TFocusReadings &readings);
std::string quote(std::string_view text);
template <class T> std::string describe(const Outcome<T> &outcome)
{
    if (const Failure *failure = std::get_if<Failure>(&outcome))
        return failure->kind + " \"" + failure->message + "\"";
    if constexpr (std::is_same_v<T, std::int32_t>)
        return std::to_string(std::get<T>(outcome));
    else
        return describe(std::get<T>(outcome));
}

/// The exact decimal expansion of a finite double, e.g. "-5e-1" for -0.5, as digits and a power
/// of ten; used to build texts that lie exactly on or next to rounding boundaries.
struct ExactDecimal {
    bool negative = false;
    std::string digits; // no leading zeros; "0" for zero
    long exponent = 0;  // value = digits * 10^exponent
};
ExactDecimal exactDecimal(double value);
/// The exact decimal of the midpoint between `value` and the next double away from zero.
ExactDecimal exactMidpointAbove(double value);

} // namespace exact_model
