#pragma once

#include "plot/figure.h"
#include "plot/plot_format.h"

#include <span>
#include <string>

namespace plot {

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

/// Draws `panels` one above the other into one picture of `size`, each the full width and an
/// equal share of the height, laid out as writePlot lays out a picture of that share, and writes
/// it as writePlot does. Throws Error, naming the file, as writePlot does, and for no panels.
void writePanels(std::span<const Figure> panels, const std::string &path, Size size = {});

} // namespace plot
