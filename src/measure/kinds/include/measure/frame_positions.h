#pragma once

#include "measure/name_position.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace measure {

/// Where the frames of a run take their focuser positions from, besides their headers.
struct PositionSources {
    /// --positions: one a frame, in order, in place of the headers'.
    std::optional<std::vector<double>> given;
    /// --position-from-name: for a frame whose header gives none, and checked against a
    /// header's that does.
    std::optional<NamePosition> fromName;
};

/// Reads "P1,P2,…" (--positions) as positions; nothing when a value is not a finite number.
std::optional<std::vector<double>> positionsFrom(const std::string &text);

/// A frame's focuser position, or why it has none.
struct FramePosition {
    std::optional<double> position{};
    /// Why there is none: "no focuser position: …", to follow the frame's name.
    std::string problem{};
    /// How to give one, when no pattern was given: the options that do.
    std::string hint{};
    /// What the user should know of a position taken: a header and a name that disagree.
    std::optional<std::string> warning{};
};

/// The position of the run's frame `index`, the file `file` whose header gives `header`:
/// --positions' when given, else the header's, else its name's; a header and a name that
/// disagree are told in the warning, and the header's is taken, as the focuser wrote it.
FramePosition framePosition(const PositionSources &sources, std::size_t index,
                            const std::string &file, std::optional<double> header);

} // namespace measure
