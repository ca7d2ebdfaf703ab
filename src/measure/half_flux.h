#pragma once

#include <vector>

namespace measure {

/// A pixel about a star: its centre's offset from the star's centre, and its light above the
/// sky.
struct OffsetPixel {
    double dx = 0;
    double dy = 0;
    double value = 0;
};

/// The light of a circle and the radius that holds half of it.
struct HalfFlux {
    double total = 0;
    /// 0 when the circle holds no light.
    double radius = 0;
};

/// A pixel's samples are all within half its diagonal of its centre: the pixels to give
/// halfFluxOf are those whose centres are within `radius` + sampleReach of the star's.
inline constexpr double sampleReach = 0.7072;

/// The light within `radius` of the centre, each pixel taken as subpixels² samples at their
/// centres, and the radius holding half of it, the light taken as spread evenly over each of
/// thin rings (1/1024 of the radius, at least 0.02 pixel wide).
HalfFlux halfFluxOf(const std::vector<OffsetPixel> &pixels, double radius, int subpixels);

/// The distance of each pixel's centre from the star's, √(dx² + dy²), into `distances`.
void distancesOf(const std::vector<OffsetPixel> &pixels, std::vector<double> &distances);

/// halfFluxOf with the pixels' distances (distancesOf) known, for a caller that needs them too.
HalfFlux halfFluxOf(const std::vector<OffsetPixel> &pixels, const std::vector<double> &distances,
                    double radius, int subpixels);

} // namespace measure
