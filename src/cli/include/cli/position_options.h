#pragma once

#include "cli/option_table.h"
#include "measure/frame_positions.h"

#include <cstddef>
#include <string>

namespace cli {

/// --positions P1,P2,..., for a program that measures frames.
Option positionsOption();
/// --position-from-name REGEX, likewise.
Option positionFromNameOption();

/// --positions' value as positions. Throws UsageError for a value that is not numbers
/// separated by commas.
std::vector<double> givenPositionsFrom(const std::string &value);
/// --position-from-name's value as its rule. Throws UsageError, with NamePosition's reason, for
/// a pattern it cannot use.
measure::NamePosition namePositionFrom(const std::string &pattern);

/// Throws UsageError when both options are given, or --positions does not give one position a
/// frame for `frames` frames.
void checkPositionSources(const measure::PositionSources &sources, std::size_t frames);

} // namespace cli
