#pragma once

#include "plot/frame_picture.h"

#include <string>

namespace plot {

/// Draws `picture` (plot/frame_picture.h) and writes it to `path` as a PNG file, which is
/// replaced only once everything is written: when anything fails, `path` is as it was and no
/// other file is left. Throws Error, "cannot write the picture 'PATH': REASON", on any failure.
/// Like writePlot (plot_file.h) it starts a QGuiApplication on the "offscreen" platform for the
/// time of the call when the process has none; call it from the thread that runs or would run
/// the application.
void writeFramePicture(const FramePicture &picture, const std::string &path);

} // namespace plot
