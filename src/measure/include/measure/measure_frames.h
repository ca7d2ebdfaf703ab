#pragma once

#include "measure/measurement.h"
#include "measure/worker_count.h"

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

/// Reads and measures every frame, on up to `workers` threads (0: workerCount(), one a processor
/// the calling thread may run on), each with one frame at a time, and no more frames at once than
/// fit in `frameMemory` bytes (0: frameMemoryShare() of the process's memory) by frameBytes: a
/// worker waits for room before it reads a frame, as soon as its header tells the frame's size, and
/// a frame larger than the whole is measured alone. So memory stays at a few frames whatever the
/// run's length; `measured`, if given, sees each. The results are in the order of `files`. Throws
/// the measure::Error of the first file, in that order, that cannot be read; the frames after it
/// are not started. Each frame is measured with `settings`, which also tell which stars' profiles
/// are fitted (measureFrame).
std::vector<FrameMeasurement> measureFrames(const std::vector<std::string> &files,
                                            const Progress &progress = {}, unsigned workers = 0,
                                            const Measured &measured = {},
                                            std::size_t frameMemory = 0,
                                            const MeasureSettings &settings = {});

} // namespace measure
