#pragma once

#include <string>
#include <vector>

namespace plot {

/// The round-number ticks of one axis.
struct Ticks {
    double step = 0;            ///< mantissa × 10^exponent
    int mantissa = 1;           ///< 1, 2 or 5
    int exponent = 0;           ///< the power of ten of step
    std::vector<double> values; ///< the multiples of step in the axis's range, ascending
};

/// The ticks for an axis from `low` to `high` (finite, low < high): the multiples of the
/// smallest step of the form 1, 2 or 5 × 10^k that puts at most `maxCount` (at least 1) of them
/// in the range. Each value is the double nearest to its decimal (0.15, not 3 × 0.05), and a
/// zero tick is +0. No ticks when no such step fits in a double.
Ticks roundTicks(double low, double high, int maxCount);

/// The tick values as texts with "." as the decimal point, whatever the locale: as many decimals
/// as the step has ("0.0", "0.5", "1.0"), or in exponent form ("2.0e+10") when the largest value
/// reaches 10^10 or the step is below 10^-6.
std::vector<std::string> tickLabels(const Ticks &ticks);

/// What an axis writes at its ticks: short labels, and an offset to add to each of them where
/// the values need more than six significant digits, as on an axis from 100000.000 to
/// 100000.010 ("+100000" at the axis's end, "0.000" to "0.010" at the ticks).
struct AxisLabels {
    std::vector<std::string> labels; ///< for each tick, its value less the offset (tickLabels)
    std::string offset;              ///< "+100000", "-2500"; empty when the labels need none
};

/// The labels of `ticks`. The offset is a multiple of 100 steps, the largest that is not above
/// the first tick, so the labels stay positive and need three or four digits.
AxisLabels axisLabels(const Ticks &ticks);

/// A value read off an axis with these ticks, such as a mark beyond its end: with one decimal
/// more than the step has ("100000.0123" for a step of 0.002), whole for a step of 10 or more
/// ("38012"), in exponent form for a step below 10^-6 or a value of 10^15 or more.
std::string valueText(double value, const Ticks &ticks);

} // namespace plot
