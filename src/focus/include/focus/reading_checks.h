#pragma once

#include "focus/focus_estimate.h"

#include <string>
#include <vector>

namespace focus {

/// Warnings for readings that the V model will misread, since it takes readings 1 and 2 below
/// focus and reading 3 above it.
std::vector<std::string> readingWarnings(const TFocusReadings &readings,
                                         const TFocusEstimate &estimate);

} // namespace focus
