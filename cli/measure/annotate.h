#pragma once

#include "frame_run.h"

#include <string>

namespace cli {

/// Draws every frame of the run, scaled down, into DIR/NAME.png (NAME the frame's file name
/// without its folder), with its stars circled and the rejected ones lettered. The drawing is
/// done by the drawing module, loaded now: only this brings Qt into the process. Throws
/// plot::Error when the module cannot be loaded or a picture cannot be written, and
/// measure::Error when a frame cannot be read again.
void annotateFrames(const FrameRun &run, const std::string &dir);

} // namespace cli
