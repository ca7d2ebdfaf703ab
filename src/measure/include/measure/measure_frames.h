#pragma once

#include "measure/measurement.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace measure {

/// Called as each frame is done, from the worker that did it (one call at a time): how many
/// are done of how many, and the file just measured.
using Progress = std::function<void(std::size_t done, std::size_t total, const std::string &file)>;

/// Called in the worker with each frame it has measured (its index in the files, its pixels and
/// its measurement), before its pixels are let go, several frames at a time. What it throws stops
/// the run as a frame that cannot be read does.
using Measured =
    std::function<void(std::size_t index, const Frame &frame, const FrameMeasurement &measurement)>;

/// The most frames measured at once: each worker holds one frame.
inline constexpr unsigned largestWorkerCount = 8;

/// Reads and measures every frame, on up to `workers` threads (0: one a processor core, at most
/// largestWorkerCount), each with one frame at a time, so at most that many frames are in
/// memory whatever the run's length; `measured`, if given, sees each. The results are in the order
/// of `files`. Throws the measure::Error of the first file, in that order, that cannot be read; the
/// frames after it are not started.
std::vector<FrameMeasurement> measureFrames(const std::vector<std::string> &files,
                                            const Progress &progress = {}, unsigned workers = 0,
                                            const Measured &measured = {});

} // namespace measure
