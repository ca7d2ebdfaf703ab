#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace runfile {

/// One measured frame of a run, as a line of the run file the frame measuring writes.
struct FrameRow {
    double position = 0;
    double width = 0;
    double error = 0;
    std::size_t stars = 0;
    std::optional<double> temperature;
    std::string file;
};

/// The first line of frameRunCsv, without the line break.
inline constexpr const char *frameRunHeader = "position,width,error,stars,temperature,file";

/// The run as vfocus-fit reads it: frameRunHeader, then one line a row. Positions and
/// temperatures in the shortest form that reads back as the same double, widths and errors to a
/// ten-thousandth of a pixel: far below what a star is measured to.
std::string frameRunCsv(const std::vector<FrameRow> &rows);

/// `text` as one CSV cell: quoted, with its quotes doubled, when it holds a comma, a quote or a
/// line break.
std::string csvCell(const std::string &text);

} // namespace runfile
