/*
 * Picks out frames with under a third of the stars typical of the measured frames around them,
 * first listing the measured frames, then judging each against its neighbours.
 */
#include "run_window/star_counts.h"

#include <algorithm>

namespace run_window {
namespace {

constexpr std::size_t neighboursEachSide = 2;
constexpr std::size_t fewestNeighbourStars = 10;

} // namespace

std::vector<FewStars> framesWithFewStars(const std::vector<std::optional<std::size_t>> &stars)
{
    // Indices into `stars`, so neighbours are the nearest measured frames across any gap, and
    // every count read below exists.
    std::vector<std::size_t> measured;
    for (std::size_t i = 0; i < stars.size(); ++i)
        if (stars[i])
            measured.push_back(i);
    std::vector<FewStars> few;
    for (std::size_t k = 0; k < measured.size(); ++k) {
        std::vector<std::size_t> beside;
        for (std::size_t d = 1; d <= neighboursEachSide; ++d) {
            if (k >= d)
                beside.push_back(*stars[measured[k - d]]);
            if (k + d < measured.size())
                beside.push_back(*stars[measured[k + d]]);
        }
        // Holds only when fewer than three frames are measured; an end frame otherwise has two on
        // its one side.
        if (beside.size() < 2)
            continue;
        // The lower median: a frame is only named when most of its neighbours hold many more.
        std::sort(beside.begin(), beside.end());
        // Of four counts the second smallest, of two the smaller.
        const std::size_t median = beside[(beside.size() - 1) / 2];
        const std::size_t count = *stars[measured[k]];
        // With a median of 30, 9 stars are few (27 < 30) but 10 are not.
        if (median >= fewestNeighbourStars && count * 3 < median)
            few.push_back({measured[k], count, median});
    }
    return few;
}

} // namespace run_window
