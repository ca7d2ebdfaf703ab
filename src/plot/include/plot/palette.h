#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plot {

/// The colours of a plot, as 0xRRGGBB.
inline constexpr std::uint32_t readingRgb = 0x000000;
inline constexpr std::uint32_t constructionRgb = 0x606060;
inline constexpr std::uint32_t constructionFocusRgb = 0xc0392b;

/// The circles of a frame's stars: measured, and rejected.
inline constexpr std::uint32_t measuredStarRgb = 0x2ca02c;
inline constexpr std::uint32_t rejectedStarRgb = 0xd62728;

/// The colour of the curve at `index` in Figure::curves; after the sixth the colours repeat.
inline constexpr std::uint32_t curveRgb(std::size_t index)
{
    constexpr std::array<std::uint32_t, 6> colours{0x1f77b4, 0xd62728, 0x2ca02c,
                                                   0x9467bd, 0xff7f0e, 0x8c564b};
    return colours[index % colours.size()];
}

} // namespace plot
