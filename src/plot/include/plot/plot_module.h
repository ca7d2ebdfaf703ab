#pragma once

#include "plot/figure.h"

#include <string>

// Programs that draw a plot only now and then load the drawing, with Qt behind it, as a module
// when they need it, so that a run without a plot starts without mapping Qt's libraries, which
// would be most of a small run's time.

namespace plot {

/// Draws `figure` at `size` into `path` as writePlot does (plot/draw/plot_file.h: the format by
/// the name's ending, the file replaced only once the whole picture is written, no display
/// needed), but in the drawing module, so that the calling program links no Qt.
///
/// - What it loads: the drawing module `vfocus-plot.so`, which holds plot/draw/ and links Qt.
/// - From where: the folder the build names relative to the program's own file (read from
///   /proc/self/exe, never from argv[0] or PATH): `../lib/<multiarch>/vfocus/modules/` beside
///   `bin/`, the same relative place in the build tree as in an installed tree.
/// - When: on the first call in the process; later calls use the module already loaded. It is
///   never unloaded, since Qt keeps state of its own for the rest of the process.
/// - What it throws: plot::Error "the drawing module cannot be loaded: …" (with the loader's
///   reason) when the module is missing or cannot be loaded, "the drawing module PATH has no
///   entry vfocus_write_plot" when it is not the module this program was built with, and
///   writePlot's own Error, whose message names the file, when the plot cannot be made.
void writePlotWithModule(const Figure &figure, const std::string &path, Size size = {});

/// The module's entry point for writePlotWithModule, as the module exports it under
/// writePlotEntryName: writePlot with its error's message in `error` and false in place of the
/// exception, which is not to cross the module's boundary.
using WritePlotEntry = bool(const Figure &figure, const std::string &path, Size size,
                            std::string &error) noexcept;
inline constexpr const char *writePlotEntryName = "vfocus_write_plot";

} // namespace plot
