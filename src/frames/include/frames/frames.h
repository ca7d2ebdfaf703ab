#pragma once

#include "fit/reading.h"
#include "measure/frame_positions.h"
#include "measure/width_kind.h"
#include "plot/frame_picture.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Frames are read and measured in the frame measuring module, vfocus-frames.so, which a program
// loads on its first frame: the frame readers and the libraries behind them (CFITSIO, LibRaw,
// SEP and some forty more) are mapped by no run of a run file. Every function here loads the
// module when it first needs it, from any thread, and throws modules::Error with the loader's
// message when it cannot.

namespace frames {

/// Frames measured as a run to fit.
struct MeasuredRun {
    /// One a frame that gives a reading, in the order given.
    std::vector<fit::Reading> readings;
    /// "FILE: why it is left out" and "FILE: note", in frame order.
    std::vector<std::string> messages;
};

/// Measures `files` as vfocus-measure does, on several threads, each frame's position from its
/// header and `positions` (measure::framePosition) and the width of `kind`. Throws
/// modules::Error with "FILE: what is wrong" for a frame that cannot be read or has no position.
MeasuredRun measureRunWithModule(const std::vector<std::string> &files, measure::WidthKind kind,
                                 const measure::PositionSources &positions = {});

/// A star found on a frame, as its picture circles it.
using StarMark = plot::FrameMark;

/// One frame's reading: its focuser position, the width of its stars with its error, and every
/// star found.
struct MeasuredFrame {
    /// Nothing when neither the header nor the name gives one; positionNote says why.
    std::optional<double> position;
    /// Why there is no position ("no focuser position: …"), or a warning of the position taken
    /// (a header and a name that disagree); empty when there is nothing to say.
    std::string positionNote;
    double width = 0;
    double error = 0;
    /// How many stars the width is measured on.
    std::size_t stars = 0;
    std::vector<StarMark> marks;
    /// The header's focuser temperature and filter, when it gives them.
    std::optional<double> temperature;
    std::optional<std::string> filter;
};

/// Measures the frame in `path` as measureRunWithModule measures each of a run's, its position
/// from its header and `positions` (whose --positions it does not take). Throws modules::Error
/// saying why the frame gives no reading, without the frame's name (the caller names it): it
/// cannot be read, or no width of `kind` can be measured. A frame without a position is
/// measured, and says why it has none.
MeasuredFrame measureFrameWithModule(const std::string &path, measure::WidthKind kind,
                                     const measure::PositionSources &positions = {});

/// A frame's pixels, as they are measured: one plane of linear values, row by row.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

/// Reads the pixels of the frame in `path`. Throws modules::Error saying why it cannot, without
/// the frame's name.
FramePixels readFramePixelsWithModule(const std::string &path);

} // namespace frames
