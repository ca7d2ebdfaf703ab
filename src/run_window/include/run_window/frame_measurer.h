#pragma once

#include "plot/frame_picture.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace run_window {

/// A star found on a frame, as its picture circles it: where it is, in pixels from the centre
/// of the first pixel, the radius it was measured in, and whether it was measured or rejected.
using StarMark = plot::FrameMark;

/// What measuring one frame gives: the focuser position it was taken at and the width of its
/// star images there.
struct FrameReading {
    double position = 0;
    /// Whether the frame gives its position; one that does not is measured all the same, and
    /// its position is typed into the table.
    bool hasPosition = true;
    /// Why the frame has no position, or a warning of the one it has.
    QString positionNote;
    double width = 0;
    /// The width's standard error, when the measurement gives one.
    std::optional<double> error;
    /// How many stars the width was measured on.
    std::size_t stars = 0;
    /// Every star found, measured or rejected, to circle on the frame's picture.
    std::vector<StarMark> marks;
    /// The focuser's temperature in °C and the filter, when the frame gives them.
    std::optional<double> temperature;
    QString filter;
};

/// Measures the frame in the file at `path` (a name as the file system takes it). It runs on
/// worker threads, several frames at a time, never on the interface's thread. It throws an
/// exception derived from std::exception whose what() says why the frame cannot be measured.
using FrameMeasurer = std::function<FrameReading(const std::string &path)>;

/// A frame's pixels, to show it: one plane of linear values, row by row.
struct FramePixels {
    int width = 0;
    int height = 0;
    std::vector<float> values;
};

/// Reads the pixels of the frame at `path`, on a worker thread as the measurer does; throws an
/// exception derived from std::exception when it cannot.
using FrameLoader = std::function<FramePixels(const std::string &path)>;

/// The patterns of the file names that hold frames ("*.fits", "*.cr2" ...), in any case, for
/// folder listings and file dialogs.
QStringList frameNamePatterns();

/// Whether the file at `path` holds a frame rather than a run: by its first bytes, as vfocus-fit
/// tells frames (frame_kind), or by its name (frameNamePatterns), so that a damaged frame, or one
/// not there yet, is still taken as a frame and its row says what is wrong with it.
bool isFrameFile(const QString &path);

} // namespace run_window
