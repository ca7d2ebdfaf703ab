#pragma once

#include "plot/figure.h"

#include <string>
#include <string_view>

namespace plot {

/// The file formats a plot can be written in.
enum class Format { Svg, Png };

/// The format a plot file's name asks for: ".svg" or ".png" at its end, in any case. Throws
/// Error ("the plot file 'run.jpg' must end in .svg or .png") for any other name, so that a
/// program can refuse it as a usage error before it does any work.
Format plotFormat(std::string_view path);

/// The sides a plot may have, in pixels.
inline constexpr int minSide = 200, maxSide = 8192;

/// Reads a size written WIDTHxHEIGHT ("1200x800"; decimal digits only, "x" or "X"), each side
/// from minSide to maxSide. Throws Error for anything else.
Size parseSize(std::string_view text);

/// Draws `figure` at `size` (each side from minSide to maxSide) and writes it to `path` in the
/// format its name asks for. The picture goes into a temporary file beside `path`, which
/// replaces `path` only once everything is written: when anything fails, `path` is as it was and
/// no other file is left. Throws Error, naming the file, on any failure.
///
/// Drawing text needs a QGuiApplication. If the process has none, writePlot starts one on Qt's
/// "offscreen" platform for the time of the call, so that no display is needed (DISPLAY and
/// WAYLAND_DISPLAY may be unset); it throws Error if the process has a QCoreApplication that is
/// not a QGuiApplication. Call it from the thread that runs or would run the application.
void writePlot(const Figure &figure, const std::string &path, Size size = {});

} // namespace plot
