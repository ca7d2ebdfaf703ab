#pragma once

#include "measure/measurement.h"

#include <vector>

namespace measure {

/// Rejects as extended the accepted stars far wider than the frame's stellar locus: its stars
/// share one half-flux radius, whatever their brightness, while galaxies are wider by their
/// own size. The locus is the median half-flux radius of the narrowest group of accepted
/// stars, within 30 % of each other, that holds a third of them; a star more than 1.6 times as
/// wide is no point source. A defocused ring is never rejected: in a defocused frame every star
/// is one.
void rejectExtended(std::vector<Star> &stars);

} // namespace measure
