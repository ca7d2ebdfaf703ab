#pragma once

#include "measure/measurement.h"

#include <vector>

namespace measure {

/// Rejects as extended the accepted stars wider than the frame's stellar locus: its stars
/// share one half-flux radius, whatever their brightness, while galaxies are wider by their
/// own size. The locus is the median half-flux radius of the narrowest group of accepted
/// stars, within 30 % of each other, that holds a third of them; a star more than 1.6 times as
/// wide is no point source, nor, near focus (a locus of 3 px or less), one 1.1 times as wide
/// whose ellipticity exceeds the locus's by 0.1 (two stars run together). The rings of a defocused
/// frame are its locus, and none is rejected; a ring far wider than a frame of compact stars is
/// stars run together.
void rejectExtended(std::vector<Star> &stars);

} // namespace measure
