#include "sides.h"

namespace fit {

PositionsBeyond positionsBeyond(const Run &run, double u)
{
    // A vertex at a reading comes out of its fit a few roundings off that reading's position,
    // which still belongs to neither side.
    constexpr double atVertex = 1e-9;
    PositionsBeyond beyond;
    for (std::size_t i = 0; i < run.size(); ++i) {
        const bool newPosition = i == 0 || run.scaled(i) != run.scaled(i - 1);
        beyond.below += newPosition && run.scaled(i) < u - atVertex;
        beyond.above += newPosition && run.scaled(i) > u + atVertex;
    }
    return beyond;
}

std::string positionCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " position" : " positions");
}

} // namespace fit
