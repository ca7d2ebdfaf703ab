#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fit {

/// The order that sorts `positions` by value, positions that are equal in the order given (-0
/// equal to 0): the index of each position in turn. The positions are finite, and fewer than 2³².
std::vector<std::uint32_t> positionOrder(std::span<const double> positions);

} // namespace fit
