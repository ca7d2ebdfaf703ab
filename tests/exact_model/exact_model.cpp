/*
 * Computes the focus estimate and the Calculate command in MPFR arithmetic, rounding after each
 * operation to a chosen binary format. calculateFocus drives the main path: readWidth scans a text
 * into decimal parts and rounds them, readPosition parses the integers, and estimateFocus runs the
 * arithmetic on the result. Inside the arithmetic an error travels as a thrown Failure, which
 * estimateFocus turns into a returned value; the readers return their failures directly. Range
 * limits come from fitRange, which briefly changes MPFR's own exponent range and flags and then
 * restores the range and clears the flags. The remaining functions compare outcomes bit for bit,
 * print them for reports, and expand doubles into exact decimal digits.
 */
#include "exact_model/exact_model.h"

#include <gmp.h>
#include <mpfr.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace exact_model {
namespace {

// A binary floating-point format as MPFR sees it: a value is m * 2^e with 0.5 <= m < 1, so the
// largest finite value has exponent emax and the smallest subnormal is 0.5 * 2^emin.
struct Format {
    mpfr_prec_t precision;
    mpfr_exp_t emin;
    mpfr_exp_t emax;
};

// x87 extended: 64-bit significand, largest (1 - 2^-64) * 2^16384, smallest subnormal 2^-16445.
constexpr Format extendedFormat{64, -16444, 16384};
// IEEE double: 53-bit significand, largest (1 - 2^-53) * 2^1024, smallest subnormal 2^-1074.
constexpr Format doubleFormat{53, -1073, 1024};

// Wide enough for every exact intermediate (2^-1074 times a 32-bit value, decimal texts with
// exponents of a few million).
constexpr mpfr_prec_t exactPrecision = 256;

// Owns one mpfr_t for the length of a scope, so its memory is released even when a Failure is
// thrown midway. Copying is disabled because a member-wise copy would share the same digit storage
// and clear it twice. A new object holds NaN until something is assigned to it, and pointers from
// get() die with the object.
class Real {
public:
    explicit Real(mpfr_prec_t precision) { mpfr_init2(value_, precision); }
    Real(const Real &) = delete;
    Real &operator=(const Real &) = delete;
    ~Real() { mpfr_clear(value_); }
    mpfr_ptr get() { return value_; }
    mpfr_srcptr get() const { return value_; }

private:
    mpfr_t value_;
};

// Brings a value that MPFR rounded to `format.precision` bits with an unbounded exponent (its
// ternary value `ternary` saying which way) into the format's range: overflow to infinity,
// gradual underflow to subnormals and zero, each rounded to nearest with ties to even and
// without a second rounding error. Returns true when the value overflowed.
bool fitRange(mpfr_ptr x, int ternary, const Format &format)
{
    // The exponent range belongs to MPFR rather than to a number, so it is saved here and put back
    // below; otherwise later exact work would run with the narrow limits of this format.
    const mpfr_exp_t savedMin = mpfr_get_emin();
    const mpfr_exp_t savedMax = mpfr_get_emax();
    mpfr_set_emin(format.emin);
    mpfr_set_emax(format.emax);
    // An overflow flag left by earlier work would be mistaken for one raised here.
    mpfr_clear_overflow();
    // The range check has to come before mpfr_subnormalize, which expects a value already inside
    // the current range. The updated ternary value tells that second step whether x lies above or
    // below the exact result, so an apparent tie is resolved from the exact value and not from the
    // rounded one.
    ternary = mpfr_check_range(x, ternary, MPFR_RNDN);
    mpfr_subnormalize(x, ternary, MPFR_RNDN);
    const bool overflowed = mpfr_overflow_p() != 0;
    mpfr_set_emin(savedMin);
    mpfr_set_emax(savedMax);
    mpfr_clear_flags();
    return overflowed;
}

// One operation of the extended unit: `op` computes into a 64-bit target, then the extended
// range applies.
template <class Op> void extendedStep(Real &target, Op op)
{
    // op must return MPFR's ternary value, since fitRange needs the direction of this rounding to
    // round subnormals correctly.
    const int ternary = op(target.get());
    if (fitRange(target.get(), ternary, extendedFormat) || mpfr_nan_p(target.get()))
        throw Failure{"EOverflow", "Floating point overflow"};
}

// The store of an extended value into a double field.
double storeDouble(const Real &value)
{
    if (mpfr_nan_p(value.get()))
        throw Failure{"EInvalidOp", "Invalid floating point operation"};
    // This is a second, separate rounding from 64 to 53 bits. The ternary value passed on
    // describes only this step, so the double rounding of an extended result stored into a double
    // is reproduced, not hidden.
    Real rounded(doubleFormat.precision);
    const int ternary = mpfr_set(rounded.get(), value.get(), MPFR_RNDN);
    if (fitRange(rounded.get(), ternary, doubleFormat))
        throw Failure{"EOverflow", "Floating point overflow"};
    // Exact: the value is now a double.
    return mpfr_get_d(rounded.get(), MPFR_RNDN);
}

// Drops the fraction toward zero and only then checks the 32-bit range, so 2147483647.9 is
// accepted as 2147483647 and -2147483648.5 as -2147483648, while 2147483648.0 raises ERangeError
// with the caller's message.
std::int32_t truncateShown(double value, const char *outOfRange)
{
    Real whole(exactPrecision);
    mpfr_set_d(whole.get(), value, MPFR_RNDN);
    mpfr_trunc(whole.get(), whole.get());
    // The lower bound is written as -2147483647L - 1 because 2147483648 would not fit a 32-bit
    // long before the minus sign is applied.
    if (mpfr_cmp_si(whole.get(), -2147483647L - 1) < 0 || mpfr_cmp_si(whole.get(), 2147483647L) > 0)
        throw Failure{"ERangeError", outOfRange};
    return static_cast<std::int32_t>(mpfr_get_si(whole.get(), MPFR_RNDZ));
}

// Worked example: P1 = 100, P2 = 200, P3 = 400, F1 = 12, F2 = 2, F3 = 8. The slope is 100 / 10 =
// 10, HighSideZero is 400 - 80 = 320 and LowSideZero is 100 + 120 = 220. The spread is -100 and
// its half -50, so BestFocus is 220 + 50 = 270 and the uncertainty is 100.
focus::TFocusEstimate estimate(const focus::TFocusReadings &r)
{
    focus::TFocusEstimate e;
    // 64 bits hold both a 32-bit position and a 53-bit double, so the loads below are exact and
    // rounding starts with the first operation.
    Real p1(64), p2(64), p3(64), f1(64), f2(64), f3(64);
    mpfr_set_si(p1.get(), r.P1, MPFR_RNDN);
    mpfr_set_si(p2.get(), r.P2, MPFR_RNDN);
    mpfr_set_si(p3.get(), r.P3, MPFR_RNDN);
    mpfr_set_d(f1.get(), r.F1, MPFR_RNDN);
    mpfr_set_d(f2.get(), r.F2, MPFR_RNDN);
    mpfr_set_d(f3.get(), r.F3, MPFR_RNDN);

    // P2 - P1 needs at most 33 bits, so the 64-bit subtraction is exact.
    Real positionDifference(64);
    extendedStep(positionDifference,
                 [&](mpfr_ptr t) { return mpfr_sub(t, p2.get(), p1.get(), MPFR_RNDN); });
    Real widthDifference(64);
    extendedStep(widthDifference,
                 [&](mpfr_ptr t) { return mpfr_sub(t, f1.get(), f2.get(), MPFR_RNDN); });
    // The division is classified before it is attempted: zero over zero is an invalid operation,
    // anything else over zero a zero divide. The difference is zero only when F1 equals F2, as the
    // extended range is wide enough to keep the smallest gap between two doubles.
    if (mpfr_zero_p(widthDifference.get())) {
        if (mpfr_zero_p(positionDifference.get()))
            throw Failure{"EInvalidOp", "Invalid floating point operation"};
        throw Failure{"EZeroDivide", "Floating point division by zero"};
    }
    Real quotient(64);
    extendedStep(quotient, [&](mpfr_ptr t) {
        return mpfr_div(t, positionDifference.get(), widthDifference.get(), MPFR_RNDN);
    });
    // The quotient is rounded to double before its sign is dropped, and the products below start
    // from that stored value. Carrying the 64-bit quotient forward instead could change their last
    // bits.
    e.Slope = storeDouble(quotient);
    e.Slope = std::fabs(e.Slope);

    Real slope(64), product(64), sum(64);
    mpfr_set_d(slope.get(), e.Slope, MPFR_RNDN);
    extendedStep(product,
                 [&](mpfr_ptr t) { return mpfr_mul(t, slope.get(), f3.get(), MPFR_RNDN); });
    extendedStep(sum, [&](mpfr_ptr t) { return mpfr_sub(t, p3.get(), product.get(), MPFR_RNDN); });
    e.HighSideZero = storeDouble(sum);

    extendedStep(product,
                 [&](mpfr_ptr t) { return mpfr_mul(t, slope.get(), f1.get(), MPFR_RNDN); });
    extendedStep(sum, [&](mpfr_ptr t) { return mpfr_add(t, p1.get(), product.get(), MPFR_RNDN); });
    e.LowSideZero = storeDouble(sum);

    // Both crossings are reloaded from their stored doubles, not from the wider sums they came
    // from.
    Real low(64), high(64), spread(64), half(64), best(64);
    mpfr_set_d(low.get(), e.LowSideZero, MPFR_RNDN);
    mpfr_set_d(high.get(), e.HighSideZero, MPFR_RNDN);
    // The midpoint is formed as low - (low - high) * 0.5, with a rounding after each operation. An
    // algebraically equal form such as (low + high) / 2 may round differently in the last bit, so
    // the order of these three steps must stay.
    extendedStep(spread, [&](mpfr_ptr t) { return mpfr_sub(t, low.get(), high.get(), MPFR_RNDN); });
    extendedStep(half, [&](mpfr_ptr t) { return mpfr_mul_d(t, spread.get(), 0.5, MPFR_RNDN); });
    extendedStep(best, [&](mpfr_ptr t) { return mpfr_sub(t, low.get(), half.get(), MPFR_RNDN); });
    e.BestFocus = storeDouble(best);
    e.BestFocusShown = truncateShown(e.BestFocus, "Best focus is out of range");

    Real distance(64);
    extendedStep(distance,
                 [&](mpfr_ptr t) { return mpfr_sub(t, high.get(), low.get(), MPFR_RNDN); });
    // The distance also passes through a double before truncation, which can carry a value just
    // below an integer up to that integer. Only the truncated figure is kept in the estimate.
    double uncertainty = storeDouble(distance);
    uncertainty = std::fabs(uncertainty);
    e.UncertaintyShown = truncateShown(uncertainty, "Uncertainty is out of range");
    return e;
}

// The parts of a width text, found by walking it one character at a time.
struct WidthParts {
    bool negative = false;
    std::string digits;     // integer digits followed by fraction digits
    long fractionCount = 0; // how many of `digits` follow the separator
    bool exponentNegative = false;
    long exponent = 0;
};

// Walks the text as a state machine whose states only move forward. A branch that changes state
// without advancing i hands the same character to the next state. Returns false for text outside
// the grammar; parts may then be partly filled and must not be used.
bool scanWidthText(std::string_view text, std::string_view separator, WidthParts &parts)
{
    enum class State { LeadingSpace, Integer, Fraction, ExponentSign, ExponentDigits, Trailing };
    State state = State::LeadingSpace;
    bool mantissaSeen = false; // a digit or the separator
    bool exponentFull = false; // the exponent reached 500: no further digit is taken
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        // compare shortens its range at the end of the text, so a separator of several characters
        // cut off there does not match. An empty separator is excluded because it would match
        // everywhere without advancing i.
        const bool separatorHere =
            !separator.empty() && text.compare(i, separator.size(), separator) == 0;
        switch (state) {
        case State::LeadingSpace:
            if (c == ' ') {
                ++i;
                continue;
            }
            state = State::Integer;
            if (c == '+' || c == '-') {
                parts.negative = c == '-';
                ++i;
            }
            continue;
        case State::Integer:
            if (digit) {
                parts.digits += c;
                mantissaSeen = true;
                ++i;
            } else if (separatorHere) {
                mantissaSeen = true;
                state = State::Fraction;
                i += separator.size();
            } else if (!mantissaSeen) {
                // Something other than a digit or separator came before any mantissa, as in "- 5"
                // or "e3".
                return false;
            } else if (c == 'e' || c == 'E') {
                state = State::ExponentSign;
                ++i;
            } else {
                state = State::Trailing;
            }
            continue;
        case State::Fraction:
            if (digit) {
                parts.digits += c;
                ++parts.fractionCount;
                ++i;
            } else if (c == 'e' || c == 'E') {
                state = State::ExponentSign;
                ++i;
            } else {
                state = State::Trailing;
            }
            continue;
        // The exponent digits are optional: "5e" and "5e+" end here or in the next state with the
        // mantissa seen and an exponent of 0, so they are accepted as 5.
        case State::ExponentSign:
            state = State::ExponentDigits;
            if (c == '+' || c == '-') {
                parts.exponentNegative = c == '-';
                ++i;
            }
            continue;
        case State::ExponentDigits:
            // The limit is tested after a digit is added, so 499 may still take one more and the
            // largest exponent is 4999. In "1e5000" the value reaches 500 after three digits, the
            // last zero falls to Trailing, and the text is rejected. Leading zeros do not count
            // toward the limit.
            if (digit && !exponentFull) {
                parts.exponent = parts.exponent * 10 + (c - '0');
                exponentFull = parts.exponent >= 500;
                ++i;
            } else {
                state = State::Trailing;
            }
            continue;
        case State::Trailing:
            if (c != ' ')
                return false;
            ++i;
            continue;
        }
    }
    // The text ended: a lone sign, or nothing at all, has no mantissa.
    return mantissaSeen;
}

// The decimal value of the parts rounded to `precision` bits with an unbounded exponent.
int roundDecimal(mpfr_ptr target, const WidthParts &parts)
{
    // Moving the separator to the end of the digits lowers the exponent by the number of fraction
    // digits: "12.5e3" gives digits "125" and scale 3 - 1 = 2, hence "125e2".
    const long scale =
        (parts.exponentNegative ? -parts.exponent : parts.exponent) - parts.fractionCount;
    std::string canonical = parts.negative ? "-" : "";
    // A separator on its own is an accepted mantissa without digits and stands for zero. The minus
    // sign is kept, so a negative zero survives.
    canonical += parts.digits.empty() ? std::string("0") : parts.digits;
    canonical += 'e';
    canonical += std::to_string(scale);
    char *end = nullptr;
    // The text holds no decimal point, so the locale cannot affect how it is read. The returned
    // ternary value must reach fitRange together with target.
    const int ternary = mpfr_strtofr(target, canonical.c_str(), &end, 10, MPFR_RNDN);
    if (*end != '\0')
        throw std::logic_error("model built an unreadable number: " + canonical);
    return ternary;
}

bool isFailure(const auto &outcome)
{
    return std::holds_alternative<Failure>(outcome);
}

// Appends the outcome unless an identical one is present, keeping the order of first appearance.
// Equality is by bits, so -0 and +0 are both kept.
template <class T> void addDistinct(std::vector<Outcome<T>> &list, Outcome<T> outcome)
{
    if (!allowedByModel(outcome, list))
        list.push_back(std::move(outcome));
}

std::string decimalText(std::int32_t value)
{
    if (value == 0)
        return "0";
    // Widened to 64 bits because -2147483648 has no positive counterpart in 32 bits.
    std::int64_t magnitude = value;
    const bool negative = magnitude < 0;
    if (negative)
        magnitude = -magnitude;
    std::string reversed;
    // Digits come out lowest first and the sign is added last, so -42 builds "24-" and is reversed
    // on return. Zero would produce no digits at all, hence the early return above.
    for (; magnitude > 0; magnitude /= 10)
        reversed += static_cast<char>('0' + magnitude % 10);
    if (negative)
        reversed += '-';
    return {reversed.rbegin(), reversed.rend()};
}

} // namespace

// Only leading spaces are skipped; a trailing space or a space after the sign makes the text
// invalid. The error message quotes the text as given, including its spaces.
Outcome<std::int32_t> readPosition(std::string_view text)
{
    const Failure failure{"EConvertError",
                          "'" + std::string(text) + "' is not a valid integer value"};
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size())
        return failure;
    // Leading zeros carry no value; what remains must be at most ten digits to be in range.
    while (i + 1 < text.size() && text[i] == '0')
        ++i;
    const std::string_view digits = text.substr(i);
    // Ten digits cannot overflow the 64-bit accumulation below, so the range can be checked once
    // afterwards. The digit view is never empty, as the zero-skipping loop leaves the last
    // character in place.
    if (digits.size() > 10 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return failure;
    std::int64_t magnitude = 0;
    for (const char c : digits)
        magnitude = magnitude * 10 + (c - '0');
    // The limit applies to the magnitude before the sign, so -2147483648 is refused although it
    // would fit the return type.
    if (magnitude > 2147483647)
        return failure;
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

// Overflow is reported differently by stage. "1e4999" exceeds the extended range and is not a
// valid number, while "1e400" fits that range but not a double and gives one EOverflow outcome.
// Underflow is no error: "1e-400" becomes zero.
std::vector<Outcome<double>> readWidth(std::string_view text, std::string_view separator)
{
    const Failure notANumber{"EConvertError",
                             "'" + std::string(text) + "' is not a valid floating point value"};
    const Failure overflow{"EOverflow", "Floating point overflow"};
    WidthParts parts;
    if (!scanWidthText(text, separator, parts))
        return {notANumber};

    Real extended(extendedFormat.precision);
    if (fitRange(extended.get(), roundDecimal(extended.get(), parts), extendedFormat))
        return {notANumber};

    std::vector<Outcome<double>> outcomes;
    // Rounds the already rounded extended value. For a decimal just over 1 + 2^-53, the extended
    // step may land exactly on that midpoint; the tie then goes to the even neighbour 1, whereas
    // the direct rounding below gives 1 + 2^-52.
    Real viaExtended(doubleFormat.precision);
    if (fitRange(viaExtended.get(), mpfr_set(viaExtended.get(), extended.get(), MPFR_RNDN),
                 doubleFormat))
        addDistinct<double>(outcomes, overflow);
    else
        addDistinct<double>(outcomes, mpfr_get_d(viaExtended.get(), MPFR_RNDN));

    // Starts again from the decimal parts, so this path rounds only once.
    Real direct(doubleFormat.precision);
    if (fitRange(direct.get(), roundDecimal(direct.get(), parts), doubleFormat))
        addDistinct<double>(outcomes, overflow);
    else
        addDistinct<double>(outcomes, mpfr_get_d(direct.get(), MPFR_RNDN));
    return outcomes;
}

// Turns a Failure thrown by any step into a returned outcome; other exceptions pass through.
Outcome<focus::TFocusEstimate> estimateFocus(const focus::TFocusReadings &readings)
{
    try {
        return estimate(readings);
    } catch (const Failure &failure) {
        return failure;
    }
}

// The order of checks decides which error is seen: empty fields first, then the widths, then the
// positions, and the arithmetic last.
std::vector<Outcome<focus::TCalculateOutcome>> calculateFocus(const focus::TFocusTexts &texts,
                                                              std::string_view separator)
{
    using focus::TCalculateOutcome;
    using focus::TFocusField;
    const std::array<TFocusField, 6> checkOrder{TFocusField::edPos1,  TFocusField::edPos2,
                                                TFocusField::edPos3,  TFocusField::edFWHM1,
                                                TFocusField::edFWHM2, TFocusField::edFWHM3};
    for (const TFocusField field : checkOrder) {
        // Only a text of length zero counts as empty; one made of spaces goes on to its reader and
        // fails there.
        if (texts[field].empty()) {
            TCalculateOutcome outcome;
            outcome.Kind = TCalculateOutcome::EmptyField;
            outcome.Field = field;
            return {outcome};
        }
    }

    // Each width may round either way; the first failing width (in field order) ends the
    // command, so a failure of F1 hides whatever F2 would have done.
    std::vector<Outcome<TCalculateOutcome>> outcomes;
    const std::array<std::vector<Outcome<double>>, 3> widths{
        readWidth(texts[TFocusField::edFWHM1], separator),
        readWidth(texts[TFocusField::edFWHM2], separator),
        readWidth(texts[TFocusField::edFWHM3], separator)};
    // Completes one combination of widths: reads the positions in order, stops at the first bad
    // one, then runs the estimate. A bad position therefore shows only when all three widths of
    // the combination were read.
    const auto finish = [&](const focus::TFocusReadings &partial) {
        focus::TFocusReadings readings = partial;
        const std::array<std::pair<TFocusField, std::int32_t *>, 3> positions{
            {{TFocusField::edPos1, &readings.P1},
             {TFocusField::edPos2, &readings.P2},
             {TFocusField::edPos3, &readings.P3}}};
        for (const auto &[field, target] : positions) {
            const Outcome<std::int32_t> position = readPosition(texts[field]);
            if (isFailure(position))
                return Outcome<TCalculateOutcome>(std::get<Failure>(position));
            *target = std::get<std::int32_t>(position);
        }
        const Outcome<focus::TFocusEstimate> estimate = estimateFocus(readings);
        if (isFailure(estimate))
            return Outcome<TCalculateOutcome>(std::get<Failure>(estimate));
        TCalculateOutcome outcome;
        outcome.Kind = TCalculateOutcome::Results;
        outcome.BestFocusText =
            decimalText(std::get<focus::TFocusEstimate>(estimate).BestFocusShown);
        outcome.UncertaintyText =
            decimalText(std::get<focus::TFocusEstimate>(estimate).UncertaintyShown);
        return Outcome<TCalculateOutcome>(outcome);
    };
    // With at most two roundings per width there are at most 2 * 2 * 2 = 8 combinations. A failed
    // rounding contributes its own outcome and skips the inner loops, while the other rounding of
    // the same width still continues.
    for (const Outcome<double> &f1 : widths[0]) {
        if (isFailure(f1)) {
            addDistinct<TCalculateOutcome>(outcomes, std::get<Failure>(f1));
            continue;
        }
        for (const Outcome<double> &f2 : widths[1]) {
            if (isFailure(f2)) {
                addDistinct<TCalculateOutcome>(outcomes, std::get<Failure>(f2));
                continue;
            }
            for (const Outcome<double> &f3 : widths[2]) {
                if (isFailure(f3)) {
                    addDistinct<TCalculateOutcome>(outcomes, std::get<Failure>(f3));
                    continue;
                }
                focus::TFocusReadings readings;
                readings.F1 = std::get<double>(f1);
                readings.F2 = std::get<double>(f2);
                readings.F3 = std::get<double>(f3);
                // Many combinations end in the same texts or the same error, and those collapse
                // into one entry here.
                addDistinct<TCalculateOutcome>(outcomes, finish(readings));
            }
        }
    }
    return outcomes;
}

// Comparing bytes also makes a NaN equal to another with identical bits, which == would not.
bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameValue(std::int32_t a, std::int32_t b)
{
    return a == b;
}

bool sameValue(const focus::TFocusEstimate &a, const focus::TFocusEstimate &b)
{
    return sameValue(a.Slope, b.Slope) && sameValue(a.HighSideZero, b.HighSideZero) &&
           sameValue(a.LowSideZero, b.LowSideZero) && sameValue(a.BestFocus, b.BestFocus) &&
           a.BestFocusShown == b.BestFocusShown && a.UncertaintyShown == b.UncertaintyShown;
}

// Field is compared only for EmptyField outcomes and the two texts only for the others, so members
// that do not apply to a kind cannot cause a mismatch.
bool sameValue(const focus::TCalculateOutcome &a, const focus::TCalculateOutcome &b)
{
    if (a.Kind != b.Kind)
        return false;
    if (a.Kind == focus::TCalculateOutcome::EmptyField)
        return a.Field == b.Field;
    return a.BestFocusText == b.BestFocusText && a.UncertaintyText == b.UncertaintyText;
}

std::string describe(double value)
{
    // to_chars, unlike printf, writes "." whatever the process locale (the fuzzers change it).
    char hex[64];
    char decimal[64];
    char *const hexEnd =
        std::to_chars(hex, hex + sizeof hex, std::fabs(value), std::chars_format::hex).ptr;
    char *const decimalEnd =
        std::to_chars(decimal, decimal + sizeof decimal, value, std::chars_format::general, 17).ptr;
    return (std::signbit(value) ? "-0x" : "0x") + std::string(hex, hexEnd) + " (" +
           std::string(decimal, decimalEnd) + ")";
}

std::string describe(const focus::TFocusEstimate &e)
{
    return "{Slope " + describe(e.Slope) + ", HighSideZero " + describe(e.HighSideZero) +
           ", LowSideZero " + describe(e.LowSideZero) + ", BestFocus " + describe(e.BestFocus) +
           ", shown " + std::to_string(e.BestFocusShown) + " / " +
           std::to_string(e.UncertaintyShown) + "}";
}

std::string describe(const focus::TCalculateOutcome &outcome)
{
    if (outcome.Kind == focus::TCalculateOutcome::EmptyField)
        return "EmptyField " + std::string(focus::focusFieldCaption(outcome.Field));
    return "Results " + outcome.BestFocusText + " / " + outcome.UncertaintyText;
}

std::string describe(const focus::TFocusReadings &r)
{
    return "P " + std::to_string(r.P1) + ", " + std::to_string(r.P2) + ", " + std::to_string(r.P3) +
           "; F " + describe(r.F1) + ", " + describe(r.F2) + ", " + describe(r.F3);
}

std::string quote(std::string_view text)
{
    constexpr std::size_t shownLimit = 200;
    std::string quoted = "\"";
    for (const char c : text.substr(0, shownLimit)) {
        // Without the unsigned conversion, bytes above 127 could be negative where char is signed
        // and would print as more than two hex digits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 32 || byte >= 127 || c == '"' || c == '\\') {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    quoted += '"';
    if (text.size() > shownLimit)
        quoted += "... (" + std::to_string(text.size()) + " bytes)";
    return quoted;
}

namespace {

// The exact decimal expansion of a finite value: m * 2^e is m * 5^-e * 10^e when e < 0.
ExactDecimal expand(mpfr_srcptr value)
{
    ExactDecimal result;
    result.negative = mpfr_signbit(value) != 0;
    // Zero has no leading significand bit to scale from, so it is answered directly; its sign has
    // already been recorded.
    if (mpfr_zero_p(value)) {
        result.digits = "0";
        return result;
    }
    mpz_t m;
    mpz_init(m);
    // Sets m to the whole significand at the variable's precision, with value = m * 2^e. For 0.5
    // held in 256 bits, m is 2^255 and e is -256; multiplying by 5^256 gives 5 * 10^255, and the
    // stripped zeros raise the exponent from -256 to -1, leaving "5".
    const mpfr_exp_t e = mpfr_get_z_2exp(m, value);
    mpz_abs(m, m);
    if (e >= 0) {
        mpz_mul_2exp(m, m, static_cast<mp_bitcnt_t>(e));
    } else {
        mpz_t five;
        mpz_init(five);
        mpz_ui_pow_ui(five, 5, static_cast<unsigned long>(-e));
        mpz_mul(m, m, five);
        mpz_clear(five);
        result.exponent = e;
    }
    // mpz_sizeinbase leaves out the sign and the terminating null and may overestimate by one, so
    // the buffer is cut to the real length afterwards.
    std::string digits(mpz_sizeinbase(m, 10) + 2, '\0');
    mpz_get_str(digits.data(), 10, m);
    digits.resize(std::strlen(digits.c_str()));
    mpz_clear(m);
    // Trailing zeros move into the exponent, so texts stay as short as the value allows.
    while (digits.size() > 1 && digits.back() == '0') {
        digits.pop_back();
        ++result.exponent;
    }
    result.digits = digits;
    return result;
}

} // namespace

ExactDecimal exactDecimal(double value)
{
    Real exact(exactPrecision);
    mpfr_set_d(exact.get(), value, MPFR_RNDN);
    return expand(exact.get());
}

// For 1 the next double is 1 + 2^-52, the sum 2 + 2^-52 and the result 1 + 2^-53. The value must
// be finite.
ExactDecimal exactMidpointAbove(double value)
{
    // signbit is needed for negative zero, which is not less than 0 but must step to the negative
    // side.
    const double away = value < 0 || std::signbit(value) ? -std::numeric_limits<double>::infinity()
                                                         : std::numeric_limits<double>::infinity();
    // The midpoint has 54 significant bits, exact at the model's working precision.
    Real sum(exactPrecision);
    mpfr_set_d(sum.get(), value, MPFR_RNDN);
    const double next = std::nextafter(value, away);
    if (std::isinf(next)) {
        // Past the largest double the next step would be 2^1024; its midpoint is half an ulp
        // (2^970) above.
        mpfr_t halfUlp;
        mpfr_init2(halfUlp, 53);
        mpfr_set_ui_2exp(halfUlp, 1, 970, MPFR_RNDN);
        if (value < 0)
            mpfr_neg(halfUlp, halfUlp, MPFR_RNDN);
        mpfr_add(sum.get(), sum.get(), halfUlp, MPFR_RNDN);
        mpfr_clear(halfUlp);
    } else {
        // Adding before halving loses nothing, as 256 bits hold the sum exactly and the division
        // only lowers the exponent. The halving in MPFR also works below the smallest subnormal
        // double, where a double could not hold the midpoint.
        mpfr_add_d(sum.get(), sum.get(), next, MPFR_RNDN);
        mpfr_div_2ui(sum.get(), sum.get(), 1, MPFR_RNDN);
    }
    return expand(sum.get());
}

} // namespace exact_model
