#pragma once

#include "focus_line.h"
#include "night/night_fit.h"

#include <cstddef>
#include <vector>

namespace night {

/// Each point judged against the line fitted to all the others (see NightFit), from the one fit
/// of them all: the outlying ones, each with its index among `points` as its run. Every filter
/// from 0 to filters − 1 has a point, and with a slope the temperatures vary within a filter by
/// more than `temperatureTolerance`.
std::vector<OutlyingRun> outlyingPoints(const std::vector<FocusPoint> &points, std::size_t filters,
                                        bool withSlope, bool weighted, double temperatureTolerance);

} // namespace night
