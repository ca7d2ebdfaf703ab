#pragma once

#include "fit/reading.h"

#include <cstdint>
#include <vector>

namespace fit {

/// The order that sorts `readings` by position, readings at one position in file order: the
/// index of each reading in turn. Fewer than 2³² readings.
std::vector<std::uint32_t> positionOrder(const std::vector<Reading> &readings);

} // namespace fit
