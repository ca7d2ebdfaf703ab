#pragma once

#include "measure/frame.h"

#include <optional>
#include <vector>

namespace measure {

/// The value a clipping camera piles its brightest pixels up at: the value, 40 times the sky's
/// noise `rms` or more above the sky `sky`, held by the most pixels among those that at least
/// three pixels hold, and three times as many as hold any other value between it and halfway
/// down to the sky. Hot pixels and
/// cosmic rays above it do not hide it, as they would a test of the frame's highest value.
/// Nothing when no value stands out so.
std::optional<double> pileUpOf(const std::vector<float> &pixels, double sky, double rms);

/// The frame's saturation level: `given` (the user's), else the reader's from the header or the
/// camera, else a pile-up in the data, else the top of an integer image's range; nothing when
/// none is known.
std::optional<SaturationLevel>
saturationLevel(const Frame &frame, const std::optional<double> &given, double sky, double rms);

} // namespace measure
