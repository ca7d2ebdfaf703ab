#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace run_window {

/// A frame whose stars are far fewer than those of the frames beside it: cut short, clouded,
/// or not all written when it was measured.
struct FewStars {
    /// Its index in the list given.
    std::size_t frame = 0;
    std::size_t stars = 0;
    /// The median count of the frames beside it.
    std::size_t neighbours = 0;
};

/// The frames, of the counts in the run's order (nothing for a frame not measured), that have
/// fewer than a third of the stars of the two measured frames on each side (the median of up to
/// four, at least two of them, 10 stars or more): neighbours are taken at nearby positions,
/// where defocus changes the count little.
std::vector<FewStars> framesWithFewStars(const std::vector<std::optional<std::size_t>> &stars);

} // namespace run_window
