#pragma once

#include "frames/frames.h"

#include <string>
#include <vector>

// The frame measuring module's entry points, as the module defines them and its loaders cast
// them: plain functions that return false with the error's message in place of an exception,
// which is not to cross the module's boundary.

namespace frames {

using MeasureRunEntry = bool(const std::vector<std::string> &files, measure::WidthKind kind,
                             const measure::PositionSources &positions, MeasuredRun &measured,
                             std::string &error) noexcept;
inline constexpr const char *measureRunEntryName = "vfocus_measure_frames";

using MeasureFrameEntry = bool(const std::string &path, measure::WidthKind kind,
                               const measure::PositionSources &positions, MeasuredFrame &measured,
                               std::string &error) noexcept;
inline constexpr const char *measureFrameEntryName = "vfocus_measure_frame";

using ReadPixelsEntry = bool(const std::string &path, FramePixels &pixels,
                             std::string &error) noexcept;
inline constexpr const char *readPixelsEntryName = "vfocus_read_frame_pixels";

} // namespace frames
