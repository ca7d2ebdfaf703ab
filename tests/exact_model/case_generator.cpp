/*
 * Builds random inputs that sit where rounding, overflow or parsing is most likely to go wrong.
 * One group of methods returns sets of three positions and three widths, several of them worked
 * backwards from the result they should give; the other returns positions and widths as text, from
 * plausible to malformed. Both groups rest on the same small draws (bits, below, chance, pick) and
 * on a few shared helpers for doubles and digits. Those draws happen in sequence, so adding,
 * removing or reordering one changes what the later ones are used for.
 */
#include "exact_model/case_generator.h"

#include "exact_model/exact_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace exact_model {
namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// The worked examples of the V model: positions, widths.
struct Example {
    std::int32_t p1, p2, p3;
    double f1, f2, f3;
};
constexpr Example workedExamples[] = {
    {1000, 1100, 1400, 5, 4, 3}, {1000, 1100, 1401, 5, 4, 3},  {1000, 1100, 1450, 2.5, 2, 1.5},
    {1000, 1100, 1400, 4, 5, 3}, {-1001, -901, -600, 5, 4, 3}, {10, 10, 20, 3, 2, 1},
};

// Limits the value before the cast, because converting a double outside the 32-bit range is
// undefined. The lower limit is -2147483647, so the lowest 32-bit value never comes from here. A
// fraction is cut toward zero. The value must not be NaN, which clamp would pass through.
std::int32_t clampPosition(double value)
{
    return static_cast<std::int32_t>(std::clamp(value, -2147483647.0, 2147483647.0));
}

} // namespace

// Reads 64 random bits as a double, so subnormals, zeros and both signs can all occur. Patterns
// with all exponent bits set are infinities or NaNs, 1 in 2048 of all patterns, and are drawn
// again.
double CaseGenerator::anyFiniteDouble()
{
    for (;;) {
        const std::uint64_t pattern = bits();
        double value;
        std::memcpy(&value, &pattern, sizeof value);
        if (std::isfinite(value))
            return value;
    }
}

// Draws the exponent evenly instead of the value, so tiny and huge sizes are equally likely. The
// result is never zero or infinite: the mantissa lies in [1, 2) and the exponent stops at 2097 -
// 1074 = 1023. Below 2^-1022 ldexp rounds away the mantissa bits that a subnormal cannot hold.
double CaseGenerator::anyMagnitude()
{
    const int exponent = static_cast<int>(below(2098)) - 1074; // 2^-1074 ... 2^1023
    const double mantissa = 1 + std::ldexp(static_cast<double>(bits() >> 12), -52);
    const double value = std::ldexp(mantissa, exponent);
    return chance(0.5) ? -value : value;
}

// Moves the value by a random number of neighbouring doubles, up to ulps either way, and possibly
// by none. With ulps = 3, below(7) gives 0 to 6, hence -3 to 3 steps.
double CaseGenerator::nudge(double value, int ulps)
{
    const int steps = static_cast<int>(below(static_cast<std::uint64_t>(2 * ulps + 1))) - ulps;
    for (int i = 0; i < std::abs(steps); ++i) {
        const double next = std::nextafter(value, steps < 0 ? -infinity : infinity);
        // Stopping here keeps the last finite value, so a finite input never turns into infinity.
        if (!std::isfinite(next))
            break;
        value = next;
    }
    return value;
}

// Mixes the ends of the 32-bit range and the values around zero with everyday positions from
// -10000 to 10000. Cases 2 and 3 both fall to the default, which takes any 32-bit pattern.
std::int32_t CaseGenerator::position()
{
    static constexpr std::int32_t ends[] = {-2147483647 - 1, -2147483647, -2147483646, -1, 0, 1,
                                            2147483646,      2147483647};
    switch (below(4)) {
    case 0: return pick(ends);
    case 1: return static_cast<std::int32_t>(below(20001)) - 10000;
    default: return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits()));
    }
}

// Starts from a known example, may shift each position by up to 3, then rescales the widths,
// nudges them or leaves them alone. A rescaling uses one factor for all three widths, since
// separate factors would change their ratios and so the result.
focus::TFocusReadings CaseGenerator::perturbedWorkedExample()
{
    const Example &example = pick(workedExamples);
    focus::TFocusReadings r{example.p1, example.p2, example.p3, example.f1, example.f2, example.f3};
    if (chance(0.5)) {
        r.P1 += static_cast<std::int32_t>(below(7)) - 3;
        r.P2 += static_cast<std::int32_t>(below(7)) - 3;
        r.P3 += static_cast<std::int32_t>(below(7)) - 3;
    }
    switch (below(4)) {
    case 0: { // the same widths in another unit: exact powers of two change nothing
        // The exponent runs from -700 to 699, so widths between 1.5 and 5 stay well inside the
        // normal range and the multiplication is exact.
        const double scale = std::ldexp(1.0, static_cast<int>(below(1400)) - 700);
        r.F1 *= scale, r.F2 *= scale, r.F3 *= scale;
        break;
    }
    case 1: { // another unit that rounds each width
        const double scale = std::exp(std::uniform_real_distribution<double>(-300, 300)(random_));
        r.F1 *= scale, r.F2 *= scale, r.F3 *= scale;
        break;
    }
    case 2: r.F1 = nudge(r.F1, 3), r.F2 = nudge(r.F2, 3), r.F3 = nudge(r.F3, 3); break;
    default: break;
    }
    return r;
}

// Makes F1 - F2 zero or only a few units in the last place, where the slope (P2 - P1) / (F1 - F2)
// is most sensitive or has no value. Equal P1 and P2 are mixed in, so 0 / 0 is reached too.
focus::TFocusReadings CaseGenerator::nearEqualWidths()
{
    focus::TFocusReadings r;
    r.P1 = position();
    r.P2 = chance(0.3) ? r.P1 : position();
    r.P3 = position();
    r.F1 = chance(0.5) ? anyMagnitude()
                       : std::ldexp(static_cast<double>(below(1000)), -static_cast<int>(below(8)));
    if (chance(0.1))
        r.F1 = chance(0.5) ? 0.0 : -0.0;
    // Negating F1 gives widths of equal size and opposite sign; when F1 is zero, the two compare
    // equal but differ in the sign bit.
    r.F2 = chance(0.2) ? (chance(0.5) ? r.F1 : -r.F1) : nudge(r.F1, 3);
    r.F3 = chance(0.5) ? nudge(r.F1, 100) : anyMagnitude();
    return r;
}

// Aims either the slope or the product of slope and F3 at the largest double, landing on both
// sides of it. P1 and P2 must differ, or the slope would be zero and neither could get there.
focus::TFocusReadings CaseGenerator::nearOverflow()
{
    focus::TFocusReadings r;
    r.P1 = position();
    do
        r.P2 = position();
    while (r.P2 == r.P1);
    r.P3 = position();
    // Subtracted in 64 bits because two 32-bit positions can be up to 4294967295 apart; a double
    // holds that exactly.
    const double positionDifference = static_cast<double>(std::int64_t{r.P2} - r.P1);
    if (chance(0.5)) {
        // A width difference that puts the slope at the top of the double range.
        const double difference =
            nudge(std::fabs(positionDifference) / std::numeric_limits<double>::max(), 4) *
            std::ldexp(1.0, static_cast<int>(below(5)) - 2);
        // F2 stays zero or deeply subnormal so that adding the tiny difference to it is not lost
        // in rounding. For positions 1 apart, the difference is about 5.6e-309 times a factor from
        // 1/4 to 4.
        r.F2 = chance(0.5) ? 0.0 : std::ldexp(static_cast<double>(below(1 << 20)), -1074);
        r.F1 = r.F2 + (chance(0.5) ? difference : -difference);
        r.F3 = anyMagnitude();
    } else {
        // A moderate slope and a third width whose product with it reaches the top of the range.
        r.F1 = anyMagnitude();
        r.F2 = chance(0.5) ? 0.0 : r.F1 * std::uniform_real_distribution<double>(-2, 2)(random_);
        const double slope = std::fabs(positionDifference / (r.F1 - r.F2));
        if (!std::isfinite(slope) || slope == 0)
            return r;
        // Solves slope * F3 = largest double for F3: a slope of 2 gives about half the maximum. A
        // slope below 1 makes the quotient infinite, and the next check then puts the maximum in
        // its place.
        r.F3 = nudge(std::numeric_limits<double>::max() / slope, 4);
        if (!std::isfinite(r.F3))
            r.F3 = std::numeric_limits<double>::max();
        if (chance(0.5))
            r.F3 = -r.F3;
    }
    return r;
}

// Works backwards: it first picks the crossings low and high, then finds readings that lead to
// them through low = P1 + F1 * slope and high = P3 - F3 * slope. Best focus is the middle of the
// two crossings and the uncertainty is their distance.
focus::TFocusReadings CaseGenerator::near32BitBounds()
{
    static constexpr double bounds[] = {2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
                                        0.5,          -0.5,         -1.0,          0.0};
    static constexpr double spans[] = {2147483647.0, 2147483648.0, 2147483649.0, 4294967294.0,
                                       4294967296.0};
    // The 1e-9 offsets matter only beside the small bounds such as 0.5. Just below 2^31 doubles
    // are about 2.4e-7 apart, so there the sum rounds back to the bound.
    static constexpr double offsets[] = {0, 0.25, -0.25, 0.5, -0.5, 1, -1, 1e-9, -1e-9};
    double low, high;
    if (chance(0.5)) {
        // Best focus at a bound, the crossings around it.
        const double target = pick(bounds) + pick(offsets);
        // Half cancels out in the mean of low and high, so its size varies the crossings without
        // moving the target.
        const double half = chance(0.3) ? static_cast<double>(below(1000)) / 4
                                        : static_cast<double>(below(1u << 30));
        low = target + half;
        high = target - half;
    } else {
        // Uncertainty at a bound, anywhere.
        const double span = pick(spans) + pick(offsets);
        const double centre = static_cast<double>(static_cast<std::int32_t>(bits())) / 2;
        low = centre + (chance(0.5) ? span : -span) / 2;
        high = low - (low > centre ? span : -span);
    }

    // Slope 2^k, exactly: P2 - P1 = 1 over a width difference 2^-k, or 0 (P1 = P2).
    const int k = static_cast<int>(below(7)) - 3;
    const double slope = chance(0.2) ? 0.0 : std::ldexp(1.0, k);
    focus::TFocusReadings r;
    // Truncating keeps P1 whole and leaves the fraction of low to be made up by F1. The random
    // distance varies the widths while the crossing stays put; P3 and high work the same way.
    r.P1 = clampPosition(std::trunc(low) - static_cast<double>(below(1u << 20)));
    r.P3 = clampPosition(std::trunc(high) + static_cast<double>(below(1u << 20)));
    // With P1 = P2 and differing widths the slope is zero, so F1 and F3 no longer count and the
    // crossings are P1 and P3 themselves. That is why low and high go straight into the positions,
    // losing their fractions.
    if (slope == 0) {
        r.P2 = r.P1;
        r.F1 = anyMagnitude();
        r.F2 = nudge(r.F1, 2) == r.F1 ? r.F1 * 2 : nudge(r.F1, 2);
        if (r.F2 == r.F1)
            r.F2 = r.F1 + 1;
        r.F3 = anyMagnitude();
        r.P1 = clampPosition(low);
        r.P2 = r.P1;
        r.P3 = clampPosition(high);
        return r;
    }
    // Steps down at the top of the range, where P1 + 1 would overflow. The difference is then -1,
    // and F2 below comes out larger than F1, which keeps the slope positive.
    r.P2 = r.P1 == 2147483647 ? r.P1 - 1 : r.P1 + 1;
    const double positionDifference = static_cast<double>(r.P2 - r.P1);
    // For low = 10.5, high = 6.5, slope 2, P1 = 4 and P3 = 9 this gives F1 = 3.25, F2 = 2.75 and
    // F3 = 1.25. Going forward, 1 / 0.5 = 2, 4 + 6.5 = 10.5 and 9 - 2.5 = 6.5.
    r.F1 = (low - r.P1) / slope;
    r.F2 = r.F1 - positionDifference / slope;
    r.F3 = (r.P3 - high) / slope;
    return r;
}

focus::TFocusReadings CaseGenerator::extremes()
{
    // Braces evaluate their items from left to right, so the order of the draws is fixed; function
    // arguments would not promise that.
    focus::TFocusReadings r{position(),        position(),        position(),
                            anyFiniteDouble(), anyFiniteDouble(), anyFiniteDouble()};
    if (chance(0.5))
        r.F1 = anyMagnitude(), r.F2 = anyMagnitude(), r.F3 = anyMagnitude();
    if (chance(0.2)) // subnormal widths
        r.F1 = std::ldexp(static_cast<double>(bits() >> 12), -1074),
        r.F2 = std::ldexp(static_cast<double>(bits() >> 12), -1074);
    return r;
}

// Pairs two crossings whose sizes can differ by many powers of two, so their sum or difference may
// need more bits than a double has. The slope is kept at 1 so that the crossings follow directly
// from the widths.
focus::TFocusReadings CaseGenerator::farApartCrossings()
{
    focus::TFocusReadings r;
    // F1 - F2 is exactly 1 for any F1 in [1, 2^52), so P2 = P1 + 1 gives slope 1, and with
    // P1 = -1 and F1 in [1, 2) the low crossing is F1 - 1 exactly, anywhere in [0, 1).
    const double unitRange = 1 + std::ldexp(static_cast<double>(bits() >> 12), -52);
    const bool smallLow = chance(0.6);
    r.P1 = smallLow ? -1 : position();
    r.P2 = r.P1 == 2147483647 ? r.P1 - 1 : r.P1 + 1;
    r.F1 = smallLow ? unitRange : std::ldexp(unitRange, static_cast<int>(below(31)));
    r.F2 = r.F1 - 1;
    // When P2 had to step down, the position difference is -1; swapping the widths makes their
    // difference -1 too, so the slope stays 1.
    if (r.P2 < r.P1)
        std::swap(r.F1, r.F2);
    // With P3 = 0 the high crossing is -F3 exactly.
    r.P3 = chance(0.7) ? 0 : position();
    const double third = 1 + std::ldexp(static_cast<double>(bits() >> 12), -52);
    // The exponent runs from -60 to 30, so F3 ranges in size from 2^-60 to just under 2^31, with
    // either sign.
    r.F3 = std::ldexp(chance(0.5) ? third : -third, static_cast<int>(below(91)) - 60);
    return r;
}

std::string CaseGenerator::digitRun(std::size_t count)
{
    std::string digits;
    for (std::size_t i = 0; i < count; ++i)
        digits += static_cast<char>('0' + below(10));
    return digits;
}

// Usually empty, otherwise mostly one to three spaces; the rare long run may also have length
// zero.
std::string CaseGenerator::spaces()
{
    if (chance(0.7))
        return "";
    return std::string(chance(0.9) ? below(3) + 1 : below(300), ' ');
}

// Makes at most one edit: insert, erase or replace. The place may be one past the end, which lets
// an insertion append; erasing and replacing do nothing there, so the text can come back
// unchanged.
void CaseGenerator::mutateText(std::string &text)
{
    static constexpr char alphabet[] = {' ', '\t', '+', '-', '.', ',',  'e',    'E',    '0',  '1',
                                        '5', '9',  'x', 'X', '$', '\0', '\xff', '\xc2', '\n', '_'};
    const std::size_t at = text.empty() ? 0 : below(text.size() + 1);
    switch (below(3)) {
    case 0: text.insert(text.begin() + static_cast<std::ptrdiff_t>(at), pick(alphabet)); break;
    case 1:
        if (at < text.size())
            text.erase(at, 1);
        break;
    default:
        if (at < text.size())
            text[at] = pick(alphabet);
        break;
    }
}

// Joins optional spaces, sign and leading zeros to a number that may be too large for 32 bits. An
// edge of 0 can become -1, so after a drawn sign the text may read "--1" or "+-1".
std::string CaseGenerator::positionText()
{
    std::string text = spaces();
    static constexpr const char *signs[] = {"", "", "", "-", "+"};
    text += pick(signs);
    if (chance(0.2))
        text += std::string(chance(0.9) ? below(4) : below(100), '0');
    switch (below(5)) {
    case 0: {
        static constexpr std::int64_t edges[] = {2147483647, 2147483648, 2147483646, 0,
                                                 1,          4294967296, 9999999999, 10000000000};
        text += std::to_string(pick(edges) + static_cast<std::int64_t>(below(3)) - 1);
        break;
    }
    case 1: text += digitRun(below(25) + 1); break;
    case 2: text += std::to_string(below(10000)); break;
    // The shift of 0 to 31 bits spreads the numbers over all lengths; without it nearly all would
    // have nine or ten digits.
    default: text += std::to_string(static_cast<std::uint32_t>(bits()) >> below(32)); break;
    }
    if (chance(0.4))
        mutateText(text);
    if (chance(0.05))
        text += ' ';
    return text;
}

// Puts together number-like text in which each part may be missing or extreme: no integer digits,
// a lone separator, 400 digits, or an "e" with nothing after it. The result is therefore not
// always a valid number, even when mutate is false.
std::string CaseGenerator::widthText(std::string_view separator, bool mutate)
{
    std::string text = spaces();
    static constexpr const char *signs[] = {"", "", "", "-", "+"};
    text += pick(signs);
    static constexpr std::size_t lengths[] = {0, 1, 1, 2, 3, 5, 10, 17, 20, 25, 40, 400};
    const std::size_t integerLength = pick(lengths);
    text += chance(0.2) ? std::string(integerLength, '0') + (chance(0.5) ? "1" : "")
                        : digitRun(integerLength);
    if (integerLength == 0 || chance(0.6)) {
        text += separator;
        const std::size_t fractionLength = pick(lengths);
        text += chance(0.2) ? std::string(fractionLength, '0') + (chance(0.5) ? "1" : "")
                            : digitRun(fractionLength);
    }
    if (chance(0.5)) {
        text += chance(0.5) ? 'e' : 'E';
        static constexpr const char *exponentSigns[] = {"", "+", "-", "-"};
        text += pick(exponentSigns);
        static constexpr const char *exponents[] = {
            "",      "0",    "5",    "49",   "307",  "308",  "309",
            "323",   "324",  "325",  "499",  "500",  "0500", "4931",
            "4932",  "4933", "4950", "4951", "4999", "5000", "0000000000000004999",
            "49999", "1000"};
        text += chance(0.6) ? pick(exponents) : std::to_string(below(5000));
    }
    text += spaces();
    if (mutate)
        mutateText(text);
    return text;
}

std::string CaseGenerator::boundaryWidthText(std::string_view separator)
{
    // Prefixes of the thresholds where the readers change outcome; random digits after them
    // land on either side.
    static constexpr const char *thresholds[] = {
        "1.797693134862315807937289714053034150799", // double overflow (midpoint above the max)
        "1.797693134862315708145274237317043567980", // largest double
        "1.189731495357231765085759326628007016196", // extended overflow
        "1.189731495357231765021263853030970205169", // largest extended
        "2.470328229206232720882538179240923",       // half the smallest subnormal double
        "4.940656458412465441765687928682213723651", // smallest subnormal double
        "2.225073858507201136057409796709131975935", // smallest normal double
        "1.822599765941237301264202966809709908199", // half the smallest subnormal extended
        "3.645199531882474602528405933619419816399", // smallest subnormal extended
    };
    // Matched to thresholds by index, so both lists must keep the same order and length.
    static constexpr const char *exponents[] = {"308",  "308",  "4932",  "4932", "-324",
                                                "-324", "-308", "-4951", "-4951"};
    std::string digits;
    ExactDecimal exact;
    bool fromExact = false;
    // The three extra values choose the exact decimal branch below, 3 draws in 12.
    const std::size_t choice = below(std::size(thresholds) + 3);
    if (choice < std::size(thresholds)) {
        digits = thresholds[choice];
        // Keeps at least three characters, so the leading digit, the point and one more digit
        // survive. "1.797" followed by a random 9 and e308 lies above the largest double, followed
        // by a 1 below it.
        digits.resize(std::min<std::size_t>(digits.size(), below(digits.size()) + 3));
        digits += digitRun(below(4));
        digits += 'e';
        digits += exponents[choice];
    } else {
        // The exact decimal of a double or of the midpoint to its neighbour, at any magnitude,
        // possibly with digits dropped (just below) or a 1 after zeros (just above).
        const double value = std::fabs(anyMagnitude());
        exact = below(3) == 0 ? exactDecimal(value) : exactMidpointAbove(value);
        fromExact = true;
    }
    if (fromExact) {
        std::string mantissa = exact.digits;
        long exponent = exact.exponent;
        switch (below(3)) {
        case 0:
            if (mantissa.size() > 2) {
                const std::size_t keep = below(mantissa.size() - 1) + 1;
                // Each dropped digit raises the exponent by one to keep the remaining digits in
                // place: 125 with exponent -2 cut to 12 gets exponent -1, so 1.25 becomes 1.2.
                exponent += static_cast<long>(mantissa.size() - keep);
                mantissa.resize(keep);
            }
            break;
        case 1: {
            const std::size_t zeros = below(30);
            mantissa += std::string(zeros, '0') + "1";
            exponent -= static_cast<long>(zeros + 1);
            break;
        }
        default: break;
        }
        // Written with the separator after the first digit, as a user would write it.
        digits = mantissa.substr(0, 1);
        if (mantissa.size() > 1)
            digits += "." + mantissa.substr(1);
        // Moving the point behind the first digit adds size - 1 to the exponent: 125 with exponent
        // -2 is written as 1.25e0.
        digits += "e" + std::to_string(exponent + static_cast<long>(mantissa.size()) - 1);
    }
    std::string text = chance(0.2) ? "-" : "";
    for (const char c : digits) {
        if (c == '.')
            text += separator;
        else
            text += c;
    }
    return text;
}

// Prints the value as a person might type it, with 0 to 17 as precision, so it is often rounded.
// Only a '.' is exchanged for the separator, which relies on the C locale writing its decimal
// point that way.
std::string CaseGenerator::typedWidth(double value, std::string_view separator)
{
    char buffer[64];
    static constexpr const char *formats[] = {"%.*g", "%.*e", "%.*f"};
    const char *format = pick(formats);
    int precision = static_cast<int>(below(18));
    // The character at index 3 is the conversion letter. Fixed notation of a huge value would need
    // up to 309 digits and be cut off by the buffer; up to 1e30 it takes at most 50 characters.
    if (format[3] == 'f' && std::fabs(value) > 1e30)
        format = "%.*e";
    std::snprintf(buffer, sizeof buffer, format, precision, value);
    std::string text;
    for (const char *c = buffer; *c != '\0'; ++c) {
        if (*c == '.')
            text += separator;
        else
            text += *c;
    }
    return text;
}

} // namespace exact_model
