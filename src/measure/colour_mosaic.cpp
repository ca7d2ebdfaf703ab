// A colour camera's mosaic measured at its own scale. Averaging each cell's greens halves the
// resolution, so its widths come out in cells; equalising the colour planes only suits stars of
// the sky's colour. The 2 × 2 windows of a Bayer mosaic all hold the same four filters, so
// their means are free of the pattern for any star's colour, at the cost of a 2 × 2 box's blur
// (a quarter of a pixel squared in each axis's variance).

#include "colour_mosaic.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstddef>
#include <string>
#include <vector>

namespace measure {

bool namesBayerPattern(std::string_view name)
{
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    if (name.size() != 4)
        return false;
    std::string upper(name);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    constexpr std::array<std::string_view, 4> patterns{"RGGB", "BGGR", "GRBG", "GBRG"};
    return std::find(patterns.begin(), patterns.end(), upper) != patterns.end();
}

void takeLuminanceOfMosaic(Frame &frame, std::optional<float> clip)
{
    const auto width = static_cast<std::size_t>(frame.width);
    const auto height = static_cast<std::size_t>(frame.height);
    if (width < 2 || height < 2)
        return;
    std::vector<float> &pixels = frame.pixels;
    // In place: each window's mean goes where no later window reads.
    const std::size_t narrower = width - 1;
    for (std::size_t y = 0; y + 1 < height; ++y)
        for (std::size_t x = 0; x + 1 < width; ++x) {
            const std::size_t at = y * width + x;
            const float a = pixels[at], b = pixels[at + 1];
            const float c = pixels[at + width], d = pixels[at + width + 1];
            float mean = (a + b + c + d) / 4;
            if (clip && std::max({a, b, c, d}) >= *clip)
                mean = *clip;
            pixels[y * narrower + x] = mean;
        }
    frame.width -= 1;
    frame.height -= 1;
    pixels.resize(narrower * (height - 1));
}

} // namespace measure
