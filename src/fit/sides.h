#pragma once

// The sides of a point of a run: what holds a V's vertex or a fit's best focus in place.

#include "fit/run.h"

#include <cstddef>
#include <string>

namespace fit {

/// A side holds a vertex, or best focus, when readings at this many positions lie beyond it;
/// one reading beyond it fixes nothing, for a line or a curve can turn anywhere past it.
inline constexpr std::size_t positionsHoldingASide = 2;

/// How many positions of the run lie strictly below and strictly above the scaled position u: a
/// reading at u belongs to neither side.
struct PositionsBeyond {
    std::size_t below = 0, above = 0;
};

/// The run is in position order.
PositionsBeyond positionsBeyond(const Run &run, double u);

/// "1 position" or "0 positions".
std::string positionCount(std::size_t count);

} // namespace fit
