#pragma once

#include "autofocus/settings.h"

#include <chrono>
#include <optional>
#include <vector>

namespace autofocus {

/// The first sweep: `points` positions `step` apart, ascending, about `start` (the lower middle
/// one for an even number), moved up or down as a whole to lie inside `range`. Throws Error
/// when the range cannot hold them or a setting cannot make a run.
std::vector<long> sweepPositions(long start, const Settings &settings, FocuserRange range);

/// The moves that reach `target` from `current`, always arriving from below, so that the gear's
/// play is taken up the same way for every frame: a move downwards first goes `backlash` below
/// the target (no lower than the range's minimum) when there is a backlash to take up.
std::vector<long> approach(long current, long target, long backlash, FocuserRange range);

/// The side of best focus that lacks readings.
enum class Side { below, above };

/// Which side still needs readings for focus to be bracketed: the side of the lowest width when
/// it is at an end of the run, else the side with fewer than two readings beyond the fitted
/// `vertex` (without one, the position of the lowest width). Nothing when both sides have two.
/// `positions` and `widths` are the readings, one of each a frame.
std::optional<Side> sideLacking(const std::vector<double> &positions,
                                const std::vector<double> &widths, std::optional<double> vertex);

/// What a dry run prints: the sweep, the frames at most, and how long the sweep takes.
struct Plan {
    std::vector<long> positions;
    std::size_t frameBound = 0;
    /// Every move of the sweep, with the backlash overshoots, from the start and back to best
    /// focus (taken to be the sweep's middle) and the check frame.
    std::vector<long> moves;
    /// The sweep's frames and the check frame exposed, and each move at the move estimate.
    std::chrono::milliseconds duration{0};
};

Plan planRun(long start, const Settings &settings, FocuserRange range);

} // namespace autofocus
