#pragma once

#include "measure/frame_positions.h"
#include "run_window/frame_measurer.h"

#include <string>

namespace vfocus_run {

/// The reading of the frame at `path` as vfocus-fit takes frames: the focuser position its
/// header gives (FOCUSPOS or FOCPOS), the half-flux radius over its measured stars with its
/// error, and every star found, measured by the frame measuring module, which the first frame
/// loads. A frame without a position is a reading without one, which says why. Throws
/// run_window::Error saying why a frame gives no reading, or why the module cannot be loaded.
run_window::FrameReading measureFrameFile(const std::string &path);

/// Measures frames as measureFrameFile does, a frame whose header gives no position taking it
/// from its name by `positions` (--position-from-name).
run_window::FrameMeasurer frameMeasurer(measure::PositionSources positions);

/// The pixels of the frame at `path`, as they are measured, read by the same module. Throws
/// run_window::Error.
run_window::FramePixels readFramePixels(const std::string &path);

} // namespace vfocus_run
