#pragma once

#include <string>

namespace fit {

/// The shortest text that reads back as `value`, the same under any process locale: 1300, 2.5,
/// 1e+300, inf.
std::string numberText(double value);

/// `value` with `decimals` digits after the point, the same under any process locale.
std::string fixedText(double value, int decimals);

} // namespace fit
