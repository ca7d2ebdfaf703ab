#pragma once

#include <string>
#include <vector>

namespace plot {

/// The round-number ticks of one axis.
struct Ticks {
    double step = 0;            ///< 1, 2 or 5 times a power of ten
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

} // namespace plot
