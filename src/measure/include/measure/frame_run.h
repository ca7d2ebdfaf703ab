#pragma once

#include "measure/frame_positions.h"
#include "measure/measure_frames.h"
#include "measure/measurement.h"
#include "measure/width_kind.h"

#include <optional>
#include <string>
#include <vector>

namespace measure {

/// A frame that gives a reading: its position and the chosen width.
struct FrameReading {
    std::size_t frame = 0; ///< index into FrameRun::frames
    double position = 0;
    FrameWidth width;
};

/// The width of `kind` over a frame's accepted stars, or why it has none.
struct FrameWidthResult {
    std::optional<FrameWidth> width;
    /// What is wrong when there is no width: no star could be measured, or none has a FWHM.
    std::string problem;
};
FrameWidthResult frameWidth(const FrameMeasurement &frame, WidthKind kind);

/// Frames measured as a focus run.
struct FrameRun {
    /// Every frame, in the order given.
    std::vector<FrameMeasurement> frames;
    /// The frames that give a reading, in the same order.
    std::vector<FrameReading> readings;
    /// "FILE: why it is left out" for each frame that gives none, "FILE: note" for what the
    /// readers noted and "FILE: warning" for a position in doubt, in frame order.
    std::vector<std::string> messages;
};

/// Measures `files` and makes the run: each frame's position as framePosition takes it from
/// `positions` and its header, a warning among the messages; the width of `kind`. A frame
/// without a measurable width is left out with a message. `progress` hears of each frame
/// measured, and `measured`, if given, sees each frame read and measured, in the measuring's
/// workers (measureFrames), with `settings`. Throws Error for a frame that cannot be read and for
/// one without a position.
FrameRun measureRun(const std::vector<std::string> &files, WidthKind kind,
                    const PositionSources &positions, const Progress &progress = {},
                    const Measured &measured = {}, const MeasureSettings &settings = {});

/// The profiles a run needs that tells the width of `kind` and, when `everyStarsWidths`, every
/// star's and frame's widths of both kinds.
Profiles profilesFor(WidthKind kind, bool everyStarsWidths);

} // namespace measure
