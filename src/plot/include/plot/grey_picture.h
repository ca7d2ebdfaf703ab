#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A frame as a person looks at it, in vfocus-run's window and in vfocus-measure's annotated
// pictures alike: small enough to show or keep, dark sky, faint stars visible.

namespace plot {

/// A frame's picture is at most this many pixels on a side: more than any window gives it, and
/// little to keep.
inline constexpr int largestPictureSide = 1600;

/// A frame's pixels in 8-bit grey, row by row, scaled down by a whole factor.
struct GreyPicture {
    int width = 0;
    int height = 0;
    /// How many of the frame's pixels a picture pixel spans on a side. A point x (in frame pixels
    /// from the centre of the first) is at (x + 0.5) / step in the picture's own pixels.
    int step = 1;
    std::vector<std::uint8_t> pixels;
};

/// The picture of a frame of `width` × `height` linear values, row by row in `values` (at least
/// width × height of them). Scaled down by the least whole factor that brings the longest side
/// to largestPictureSide or less, each picture pixel the mean of the finite frame pixels it
/// covers, so that no star falls between samples. Stretched from twice the noise below the sky
/// to thirty times it above, with a square root: dark sky, faint stars shown, bright ones white
/// well before they saturate; the sky and its noise are the median of the scaled-down values and
/// 1.4826 times their median absolute deviation. A pixel with no finite value is black. Empty
/// (0 × 0) for a frame without pixels.
GreyPicture greyPicture(const float *values, std::size_t count, int width, int height);

} // namespace plot
