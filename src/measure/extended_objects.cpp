// Galaxies do not change with focus: taken for stars, they widen a frame near focus and flatten
// the run's V. Every star of a frame has the frame's profile, so the stars' half-flux radii
// lie together at the narrow end, where a galaxy's own size adds to the seeing.

#include "extended_objects.h"

#include <algorithm>
#include <cstddef>

namespace measure {

namespace {

// Stars of one frame differ by their place in the field (curvature, tilt) and by noise on the
// faintest; a locus group spans 30 %, and a point source is within 1.6 times its median.
constexpr double locusSpan = 1.3;
constexpr double widestPointSource = 1.6;
constexpr std::size_t leastLocusStars = 2;

/// The median of the narrowest group of `hfrs` (sorted) within locusSpan of its narrowest that
/// holds a third of them; 0 when none does.
double locusOf(const std::vector<double> &hfrs)
{
    const std::size_t needed = std::max(leastLocusStars, (hfrs.size() + 2) / 3);
    std::size_t end = 0;
    for (std::size_t first = 0; first < hfrs.size(); ++first) {
        end = std::max(end, first);
        while (end < hfrs.size() && hfrs[end] <= locusSpan * hfrs[first])
            ++end;
        if (end - first >= needed) {
            const std::size_t middle = first + (end - first) / 2;
            return (end - first) % 2 == 1 ? hfrs[middle] : (hfrs[middle - 1] + hfrs[middle]) / 2;
        }
    }
    return 0;
}

} // namespace

void rejectExtended(std::vector<Star> &stars)
{
    std::vector<double> hfrs;
    for (const Star &star : stars)
        if (star.rejection == Rejection::none && !star.ring)
            hfrs.push_back(star.hfr);
    if (hfrs.size() < 2 * leastLocusStars)
        return;
    std::sort(hfrs.begin(), hfrs.end());
    const double locus = locusOf(hfrs);
    if (!(locus > 0))
        return;
    for (Star &star : stars)
        if (star.rejection == Rejection::none && !star.ring && star.hfr > widestPointSource * locus)
            star.rejection = Rejection::extended;
}

} // namespace measure
