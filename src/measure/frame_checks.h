#pragma once

#include "measure/frame.h"

#include <cstdint>
#include <string>

// What the FITS and the raw reader share: the size check before any allocation, which is where a
// worker waits for room for the frame, and the pixels that hold no number.

namespace measure {

/// Throws Error unless a width × height image fits within largestFramePixels and in
/// `availableBytes` at `bytesPerPixel` (0 for no such bound). `what` names the image. Then waits
/// for room for the frame in the thread's PixelRoom, if it has one.
void checkFrameSize(const std::string &file, std::int64_t width, std::int64_t height,
                    double bytesPerPixel, double availableBytes, const std::string &what);

/// Replaces the pixels that are not finite by the median of the others, with a note; throws
/// Error when no pixel is finite.
void replaceNonFinite(Frame &frame);

} // namespace measure
