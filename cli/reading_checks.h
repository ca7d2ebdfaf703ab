#pragma once

#include "focus/calculate_focus.h"

#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// Warnings for readings that the V model will misread, since it takes readings 1 and 2 below
/// focus and reading 3 above it. Only for texts that CalculateFocus has accepted.
std::vector<std::string> readingWarnings(const focus::TFocusTexts &texts,
                                         std::string_view decimalSeparator);

} // namespace cli
