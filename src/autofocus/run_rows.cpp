/*
 * Turns a run's outcome into rows in frame order, skipping frames without a width, so there may be
 * fewer rows than frames.
 */
#include "autofocus/run_rows.h"

namespace autofocus {

std::vector<runfile::FrameRow> runRows(const Outcome &outcome)
{
    std::vector<runfile::FrameRow> rows;
    for (const Frame &frame : outcome.frames)
        if (frame.width)
            rows.push_back({static_cast<double>(frame.position), frame.width->width,
                            frame.width->error, frame.width->stars, frame.temperature, frame.file});
    return rows;
}

} // namespace autofocus
