#pragma once

#include "plot/figure.h"

#include <string_view>

// What a program checks of a plot request before any drawing: the file's format and the size.
// Nothing here needs Qt.

namespace plot {

/// The file formats a plot can be written in.
enum class Format { Svg, Png };

/// The format a plot file's name asks for: ".svg" or ".png" at its end, in any case. Throws
/// Error ("the plot file 'run.jpg' must end in .svg or .png") for any other name, so that a
/// program can refuse it as a usage error before it does any work.
Format plotFormat(std::string_view path);

/// The sides a plot may have, in pixels.
inline constexpr int minSide = 200, maxSide = 8192;
inline constexpr bool isPlotSide(int side)
{
    return side >= minSide && side <= maxSide;
}

/// Reads a size written WIDTHxHEIGHT ("1200x800"; decimal digits only, "x" or "X"), each side
/// from minSide to maxSide. Throws Error for anything else.
Size parseSize(std::string_view text);

} // namespace plot
