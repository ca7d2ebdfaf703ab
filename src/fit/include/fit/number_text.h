#pragma once

#include <string>

namespace fit {

/// The shortest text that reads back as `value`, the same under any process locale: 1300, 2.5,
/// 1e+300, inf.
std::string numberText(double value);

/// `value` with `decimals` digits after the point, the same under any process locale.
std::string fixedText(double value, int decimals);

/// `value` to eight significant digits in fixed notation, without trailing zeros, as a report
/// shows a number that has no sigma: 1320 for 1320.0000000000002, 11.414084; inf and nan as
/// numberText writes them.
std::string significantText(double value);

} // namespace fit
