#pragma once

#include "run_window/frame_measurer.h"

#include <string>

namespace runshell {

/// The reading of the frame at `path` as vfocus-fit takes frames: the focuser position its
/// header gives (FOCUSPOS or FOCPOS), the half-flux radius over its measured stars with its
/// error, and every star found. Throws runwindow::Error saying why a frame gives no reading.
runwindow::FrameReading measureFrameFile(const std::string &path);

/// The pixels of the frame at `path`, as they are measured. Throws runwindow::Error.
runwindow::FramePixels readFramePixels(const std::string &path);

} // namespace runshell
