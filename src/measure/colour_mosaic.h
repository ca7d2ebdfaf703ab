#pragma once

#include "measure/frame.h"

#include <optional>
#include <string_view>

namespace measure {

/// Whether `name` (a FITS header's BAYERPAT, or its FILTER) is one of the four Bayer
/// patterns, RGGB, BGGR, GRBG or GBRG, in either case and with spaces around it.
bool namesBayerPattern(std::string_view name);

/// Makes `frame`, a Bayer mosaic of linear values with its sky's black taken off, one plane of
/// luminance at the sensor's scale: each pixel the mean of a 2 × 2 window of the mosaic, which
/// whatever its place holds one red, two green and one blue pixel, so a star of any colour
/// loses the filters' checkerboard and keeps its width in sensor pixels. The frame is a pixel
/// narrower and shorter, its pixel (x, y) centred on the sensor's (x + 0.5, y + 0.5). A
/// window that holds a pixel at or above `clip` is given `clip`, so that the star it belongs
/// to is still seen to be saturated.
void takeLuminanceOfMosaic(Frame &frame, std::optional<float> clip);

} // namespace measure
