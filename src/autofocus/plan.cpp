/*
 * Works out where a focus run puts the focuser without moving it: the first sweep's positions, the
 * moves that reach a position, and the side of focus short of frames. planRun feeds each sweep
 * position through approach while tracking where the focuser would stand, then turns the moves and
 * frames into a time.
 */
#include "autofocus/plan.h"

#include "autofocus/autofocus_error.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace autofocus {

std::vector<long> sweepPositions(long start, const Settings &settings, FocuserRange range)
{
    if (settings.step < 1)
        throw Error("the step must be 1 or more, not " + std::to_string(settings.step));
    if (settings.points < 5)
        throw Error(
            "a run takes 5 points or more, two on each side of focus and one between, not " +
            std::to_string(settings.points));
    const long span = settings.step * static_cast<long>(settings.points - 1);
    // Also keeps the clamp below valid, since its upper bound, maximum - span, must not fall under
    // the minimum.
    if (span > range.maximum - range.minimum)
        throw Error(std::to_string(settings.points) + " points " + std::to_string(settings.step) +
                    " steps apart span " + std::to_string(span) +
                    ", more than the focuser's range " + std::to_string(range.minimum) + " to " +
                    std::to_string(range.maximum) + ": give a smaller --step or fewer --points");
    // With 9 points, step 100 and start 5000 the sweep is 4600 to 5400. A start of 200 in a range
    // from 0 would put the lowest at -200, so the sweep becomes 0 to 800.
    long lowest = start - settings.step * static_cast<long>((settings.points - 1) / 2);
    lowest = std::clamp(lowest, range.minimum, range.maximum - span);
    std::vector<long> positions;
    for (std::size_t i = 0; i < settings.points; ++i)
        positions.push_back(lowest + settings.step * static_cast<long>(i));
    return positions;
}

std::vector<long> approach(long current, long target, long backlash, FocuserRange range)
{
    if (target < current && backlash > 0) {
        const long below = std::max(range.minimum, target - backlash);
        // From 500 to 300 with a backlash of 50 the moves are 250, then 300; a target at the
        // range's minimum has no room below it and is reached directly.
        if (below < target)
            return {below, target};
    }
    return {target};
}

std::optional<Side> sideLacking(const std::vector<double> &positions,
                                const std::vector<double> &widths, std::optional<double> vertex)
{
    if (widths.empty())
        return Side::below;
    // A lowest width at an end of the run may not be near focus at all, whatever a fit says.
    const double lowest = positions[static_cast<std::size_t>(
        std::min_element(widths.begin(), widths.end()) - widths.begin())];
    if (lowest == *std::min_element(positions.begin(), positions.end()))
        return Side::below;
    if (lowest == *std::max_element(positions.begin(), positions.end()))
        return Side::above;
    if (!vertex)
        vertex = lowest;
    const auto below = std::count_if(positions.begin(), positions.end(),
                                     [&](double position) { return position < *vertex; });
    const auto above = std::count_if(positions.begin(), positions.end(),
                                     [&](double position) { return position > *vertex; });
    // One reading on each side gives below; one below and none above falls through to above.
    if (below < 2 && below <= above)
        return Side::below;
    if (above < 2)
        return Side::above;
    if (below < 2)
        return Side::below;
    return std::nullopt;
}

Plan planRun(long start, const Settings &settings, FocuserRange range)
{
    Plan plan;
    plan.positions = sweepPositions(start, settings, range);
    plan.frameBound = settings.frameBound();
    long at = start;
    const auto moveTo = [&](long target) {
        for (const long move : approach(at, target, settings.backlash, range))
            plan.moves.push_back(move);
        at = target;
    };
    for (const long position : plan.positions)
        moveTo(position);
    moveTo(plan.positions[plan.positions.size() / 2]);
    // From 5000 over 4600 to 5400 with backlash 50 there are 12 moves: 4550 and 4600, eight
    // upwards, 4950 and 5000. With 10 frames of 2 s and 1 s a move that makes 32 s.
    const auto exposures = std::chrono::duration<double>(settings.exposure) *
                           static_cast<double>(plan.positions.size() + 1);
    plan.duration = std::chrono::duration_cast<std::chrono::milliseconds>(exposures) +
                    settings.moveEstimate * static_cast<long>(plan.moves.size());
    return plan;
}

} // namespace autofocus
