#include "plot/draw/axis_ticks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace plot {
namespace {

// The n-th multiple of mantissa × 10^exponent: the double nearest to that decimal, read back
// from its text. No product of doubles gives that for every power of ten (6 × 0.1 is not the
// double 0.6, and 10^299 is no double at all). 0 or infinity when it is beyond the doubles.
double multiple(double n, int mantissa, int exponent)
{
    char text[400]; // the digits of any whole double, "e" and an exponent
    char *end = std::to_chars(text, text + 340, n * mantissa, std::chars_format::fixed, 0).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, exponent).ptr;
    double value = 0;
    if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range)
        return exponent < 0 ? 0 : std::numeric_limits<double>::infinity();
    return value;
}

// The power of ten of `value`'s leading digit; 0 for 0.
int magnitudeOf(double value)
{
    return value != 0 ? static_cast<int>(std::floor(std::log10(std::abs(value)))) : 0;
}

bool usesExponentForm(double largest, const Ticks &ticks)
{
    return largest >= 1e10 || ticks.exponent < -6;
}

std::string text(double value, std::chars_format format, int precision)
{
    char digits[400]; // any double in fixed form with up to 17 decimals
    return {digits, std::to_chars(digits, digits + sizeof digits, value, format, precision).ptr};
}

// Significant digits a label may need before the axis takes an offset: a focuser's position to
// a tenth of a step still fits, a 10^5 offset on a span of 0.01 does not.
constexpr int maxLabelDigits = 6;

} // namespace

Ticks roundTicks(double low, double high, int maxCount)
{
    // A step below a tenth of span / maxCount puts ten times too many ticks in the range, so the
    // search starts one power of ten lower and moves up.
    int exponent = static_cast<int>(std::floor(std::log10((high - low) / maxCount))) - 1;
    for (; exponent <= std::numeric_limits<double>::max_exponent10; ++exponent) {
        for (const int mantissa : {1, 2, 5}) {
            const double step = multiple(1, mantissa, exponent);
            if (step == 0 || std::isinf(step))
                continue;
            double first = std::ceil(low / step), last = std::floor(high / step);
            // The quotients are rounded: a multiple at an end of the range may be one off.
            if (multiple(first - 1, mantissa, exponent) >= low)
                --first;
            else if (multiple(first, mantissa, exponent) < low)
                ++first;
            if (multiple(last + 1, mantissa, exponent) <= high)
                ++last;
            else if (multiple(last, mantissa, exponent) > high)
                --last;
            if (!(last - first + 1 <= maxCount))
                continue;
            Ticks ticks{step, mantissa, exponent, {}};
            for (double n = first; n <= last; ++n)
                ticks.values.push_back(multiple(n, mantissa, exponent) + 0.0); // -0 becomes +0
            return ticks;
        }
    }
    return {};
}

std::vector<std::string> tickLabels(const Ticks &ticks)
{
    double largest = 0;
    for (const double value : ticks.values)
        largest = std::max(largest, std::abs(value));
    const bool exponentForm = usesExponentForm(largest, ticks);
    const int magnitude = magnitudeOf(largest);
    // A double holds 17 significant digits at most; more would only print noise.
    const int precision =
        std::clamp(exponentForm ? magnitude - ticks.exponent : -ticks.exponent, 0, 17);

    std::vector<std::string> labels;
    for (const double value : ticks.values) {
        if (exponentForm && value == 0) {
            labels.emplace_back("0");
            continue;
        }
        labels.push_back(
            text(value, exponentForm ? std::chars_format::scientific : std::chars_format::fixed,
                 precision));
    }
    return labels;
}

AxisLabels axisLabels(const Ticks &ticks)
{
    if (ticks.values.empty())
        return {};
    double largest = 0;
    for (const double value : ticks.values)
        largest = std::max(largest, std::abs(value));
    if (magnitudeOf(largest) - ticks.exponent + 1 <= maxLabelDigits)
        return {tickLabels(ticks), ""};

    // Ticks are whole multiples n of the step; the offset is k·100 steps, so each label is the
    // multiple n - 100k/mantissa of the same step, exact as a decimal.
    const auto multipleOf = [&](double value) { return std::round(value / ticks.step); };
    const double perHundred = 100.0 / ticks.mantissa;
    const double k = std::floor(multipleOf(ticks.values.front()) / perHundred);
    Ticks shifted = ticks;
    for (double &value : shifted.values)
        value = multiple(multipleOf(value) - k * perHundred, ticks.mantissa, ticks.exponent) + 0.0;
    const double offset = multiple(k, 1, ticks.exponent + 2);
    // Shortest digits that read back as the offset: "100000", "37700", else "1.2345e+12".
    std::string shown = text(offset, std::chars_format::fixed, 0);
    if (offset != std::trunc(offset) || shown.size() > 10) {
        char digits[64];
        shown.assign(digits, std::to_chars(digits, digits + sizeof digits, offset).ptr);
    }
    return {tickLabels(shifted), (offset < 0 ? "" : "+") + shown};
}

std::string valueText(double value, const Ticks &ticks)
{
    if (std::abs(value) >= 1e15 || ticks.exponent < -6)
        return text(value, std::chars_format::scientific,
                    std::clamp(magnitudeOf(value) - ticks.exponent + 1, 0, 17));
    return text(value, std::chars_format::fixed, std::clamp(1 - ticks.exponent, 0, 17));
}

} // namespace plot
