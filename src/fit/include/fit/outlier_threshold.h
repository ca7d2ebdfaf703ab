#pragma once

#include <cstddef>

namespace fit {

/// The chance that one of `tested` values that all follow the model is named an outlier: each
/// is tested at outlierLevel / tested (Bonferroni), two-sided.
constexpr double outlierLevel = 0.01;

/// The |t| beyond which one of `tested` values, each a Student's t with `degrees` degrees of
/// freedom, is an outlier: the upper outlierLevel / (2·tested) quantile. degrees >= 1.
double outlierThreshold(std::size_t tested, double degrees);

} // namespace fit
