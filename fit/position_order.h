#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fit {

/// The order that sorts `positions`, equal positions in the order they come in: the index of
/// each in turn. Fewer than 2³² positions, every one finite.
std::vector<std::uint32_t> positionOrder(std::span<const double> positions);

} // namespace fit
