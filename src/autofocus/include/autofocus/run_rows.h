#pragma once

#include "autofocus/focus_run.h"
#include "runfile/frame_run_writer.h"

#include <vector>

namespace autofocus {

/// The run's frames that give a reading, as the run file of its folder holds them.
std::vector<runfile::FrameRow> runRows(const Outcome &outcome);

} // namespace autofocus
