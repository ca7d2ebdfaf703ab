#pragma once

#include "detection.h"
#include "measure/measurement.h"

namespace measure {

/// Measures the star of `detection` at the frame's full resolution: its centre, half-flux
/// radius, flux, peak, ellipticity, whether it is a ring, and (when it is none) its Moffat
/// FWHM. Sets the rejections that one star shows by itself: edge, saturated, faint.
Star measureStar(const Frame &frame, const Detections &detections, const Detection &detection);

} // namespace measure
