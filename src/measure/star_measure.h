#pragma once

#include "detection.h"
#include "measure/measurement.h"

namespace measure {

/// Measures the star of `detection` at the frame's full resolution: its centre, half-flux
/// radius, flux, peak, ellipticity, and whether it is a ring. Sets the rejections that one star
/// shows by itself: edge, saturated, faint, and too small where its light lies in a few sharp
/// specks (hot pixels, cosmic rays) however far apart.
Star measureStar(const Frame &frame, const Detections &detections, const Detection &detection);

/// Fits the Moffat profile of a measured star that is no ring, setting its FWHM and β when the
/// fit converges.
void fitProfile(const Frame &frame, Star &star);

} // namespace measure
