#pragma once

namespace measure {

/// The workers a run starts when it is not told how many: one a processor that this thread may
/// run on, at least one. The frames they hold at once are bounded by memory (FrameBudget).
unsigned workerCount();

} // namespace measure
