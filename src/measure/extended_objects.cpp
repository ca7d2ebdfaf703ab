// Galaxies do not change with focus: taken for stars, they widen a frame near focus and flatten
// the run's V. Every star of a frame has the frame's profile, so the stars' half-flux radii
// lie together at the narrow end, where a galaxy's own size adds to the seeing; two stars run
// together are wider too, and longer than the frame's stars.

#include "extended_objects.h"

#include "median.h"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace measure {

namespace {

// Stars of one frame differ by their place in the field (curvature, tilt) and by noise on the
// faintest; a locus group spans 30 %, and a point source is within 1.6 times its median.
constexpr double locusSpan = 1.3;
constexpr double widestPointSource = 1.6;
// Wider than the locus by a tenth, and longer by this much ellipticity than its stars, is two
// stars a FWHM apart or an inclined galaxy: round stars of a curved field's corners are not.
// Only near focus, where stars run together: the second moments of a wide star take in the
// noise and any hot pixel of its large circle, and its ellipticity says little.
constexpr double widerPair = 1.1;
constexpr double longerPair = 0.1;
constexpr double widestPairLocus = 3;
constexpr std::size_t leastLocusStars = 2;

struct Shape {
    double hfr = 0;
    double ellipticity = 0;
};

/// The median shape of the frame's stars.
using Locus = Shape;

/// The medians of the narrowest group of `shapes` (sorted by half-flux radius) within
/// locusSpan of its narrowest that holds a third of them; nothing when none does.
std::optional<Locus> locusOf(const std::vector<Shape> &shapes)
{
    const std::size_t needed = std::max(leastLocusStars, (shapes.size() + 2) / 3);
    std::size_t end = 0;
    for (std::size_t first = 0; first < shapes.size(); ++first) {
        end = std::max(end, first);
        while (end < shapes.size() && shapes[end].hfr <= locusSpan * shapes[first].hfr)
            ++end;
        if (end - first >= needed) {
            std::vector<double> hfrs;
            std::vector<double> ellipticities;
            for (std::size_t k = first; k < end; ++k) {
                hfrs.push_back(shapes[k].hfr);
                ellipticities.push_back(shapes[k].ellipticity);
            }
            return Locus{medianOf(hfrs), medianOf(ellipticities)};
        }
    }
    return std::nullopt;
}

} // namespace

void rejectExtended(std::vector<Star> &stars)
{
    std::vector<Shape> shapes;
    for (const Star &star : stars)
        if (star.rejection == Rejection::none)
            shapes.push_back({star.hfr, star.ellipticity});
    if (shapes.size() < 2 * leastLocusStars)
        return;
    std::sort(shapes.begin(), shapes.end(),
              [](const Shape &a, const Shape &b) { return a.hfr < b.hfr; });
    const std::optional<Locus> locus = locusOf(shapes);
    if (!locus || !(locus->hfr > 0))
        return;
    for (Star &star : stars)
        if (star.rejection == Rejection::none &&
            (star.hfr > widestPointSource * locus->hfr ||
             (locus->hfr <= widestPairLocus && star.hfr > widerPair * locus->hfr &&
              star.ellipticity > locus->ellipticity + longerPair)))
            star.rejection = Rejection::extended;
}

} // namespace measure
