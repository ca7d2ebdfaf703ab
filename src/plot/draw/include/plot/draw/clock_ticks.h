#pragma once

#include "plot/draw/axis_ticks.h"

namespace plot {

/// The ticks for a time axis (AxisScale::clock) from `low` to `high` seconds (finite,
/// low < high): the multiples of the smallest round clock step (1, 2, 5, 10, 15 or 30 seconds
/// or minutes; 1, 2, 3, 6 or 12 hours; 1, 2 or 7 days, then 10, 20, 50 … days) that puts at most
/// `maxCount` (at least 1) of them in the range. Multiples of a step fall on round clock times,
/// since the count starts at a midnight. Only `step` and `values` are set.
Ticks clockTicks(double low, double high, int maxCount);

/// What a time axis writes: each tick's clock time, "21:30" ("21:30:15" for steps under a
/// minute), or its date, "2026-12-19", for steps of a day or more; and as the offset the date
/// the first and last ticks fall on ("2026-12-18", "2026-12-18 – 2026-12-19"), empty when the
/// labels are dates or there are no ticks.
AxisLabels clockLabels(const Ticks &ticks);

} // namespace plot
