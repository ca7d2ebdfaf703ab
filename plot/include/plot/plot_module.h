#pragma once

#include "plot/figure.h"

#include <string>

// Programs that draw a plot only now and then load the drawing, with Qt behind it, as a module
// when they need it, so that a run without a plot starts without mapping Qt's libraries (about
// 18 ms a start here, most of a small run's time).

namespace plot {

/// The drawing module's entry point, as the module exports it: writePlot (plot/plot_file.h),
/// with its error's message in `error` and false in place of the exception, which is not to
/// cross the module's boundary.
using WritePlotEntry = bool(const Figure &figure, const std::string &path, Size size,
                            std::string &error) noexcept;
inline constexpr const char *writePlotEntryName = "vfocus_write_plot";

/// writePlot, run in the drawing module installed beside the program (`vfocus-plot.so`, in the
/// library folder the build names, found from the program's own path). Throws Error when the
/// module cannot be loaded, and Error with writePlot's message when the plot cannot be written.
void writePlotWithModule(const Figure &figure, const std::string &path, Size size = {});

} // namespace plot
