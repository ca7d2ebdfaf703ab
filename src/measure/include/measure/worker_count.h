#pragma once

namespace measure {

/// The most frames measured at once: each worker holds one frame.
inline constexpr unsigned largestWorkerCount = 8;

/// The workers a run starts when it is not told how many: one a processor that this thread may
/// run on, at least one and at most largestWorkerCount.
unsigned workerCount();

} // namespace measure
