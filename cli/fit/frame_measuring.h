#pragma once

#include "cli/width_kind.h"
#include "fit/reading.h"

#include <string>
#include <vector>

// vfocus-fit measures the frames it is given with the frame measuring module
// (frames_module.cpp), loaded only then: the frame readers and the libraries behind them
// (CFITSIO, LibRaw, SEP) are mapped by no run of a run file.

namespace cli {

/// Frames measured as a run to fit.
struct MeasuredFrames {
    /// One a frame that gives a reading, in the order given.
    std::vector<fit::Reading> readings;
    /// "FILE: why it is left out" and "FILE: note", in frame order.
    std::vector<std::string> messages;
};

/// Measures `files` with the module, each frame's position from its header and the width of
/// `kind`. Throws modules::Error with the module's message when it cannot be loaded, and with
/// "FILE: what is wrong" for a frame that cannot be read or has no position.
MeasuredFrames measureFramesWithModule(const std::vector<std::string> &files, WidthKind kind);

/// The module's entry point: the frames measured, with false and the error's message in place
/// of an exception, which is not to cross the module's boundary.
using MeasureFramesEntry = bool(const std::vector<std::string> &files, WidthKind kind,
                                MeasuredFrames &measured, std::string &error) noexcept;
inline constexpr const char *measureFramesEntryName = "vfocus_measure_frames";

} // namespace cli
