// The half-flux radius lies where half the light of the pixels' samples is reached: each pixel
// taken as subpixels² samples at their centres, the light spread evenly over thin rings. So the
// radius is within a ring's width of the sample at which the light reaches half, on either
// side alike; taken a ring out, it would lie a ring's width beyond it on average, which on a
// star of FWHM 2 px is 2 % of its width.

#include "half_flux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using measure::OffsetPixel;

/// A round Gaussian star of σ `sigma` centred (`cx`, `cy`) from a pixel's centre, each pixel
/// holding the light at its centre, of the pixels whose samples reach into `radius`.
std::vector<OffsetPixel> gaussianStar(double sigma, double cx, double cy, double radius)
{
    std::vector<OffsetPixel> pixels;
    const int reach = static_cast<int>(std::ceil(radius)) + 1;
    for (int row = -reach; row <= reach; ++row)
        for (int column = -reach; column <= reach; ++column) {
            const double dx = column - cx;
            const double dy = row - cy;
            if (std::hypot(dx, dy) <= radius + measure::sampleReach)
                pixels.push_back({dx, dy, std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma))});
        }
    return pixels;
}

/// The distance of the sample at which the light of the samples within `radius`, nearest
/// first, reaches half.
double halfwaySample(const std::vector<OffsetPixel> &pixels, double radius, int subpixels)
{
    std::vector<std::pair<double, double>> samples;
    for (const OffsetPixel &pixel : pixels)
        for (int i = 0; i < subpixels; ++i)
            for (int j = 0; j < subpixels; ++j) {
                const double r = std::hypot(pixel.dx + (j + 0.5) / subpixels - 0.5,
                                            pixel.dy + (i + 0.5) / subpixels - 0.5);
                if (r < radius)
                    samples.push_back({r, pixel.value});
            }
    std::sort(samples.begin(), samples.end());
    double total = 0;
    for (const auto &sample : samples)
        total += sample.second;
    double held = 0;
    for (const auto &[r, light] : samples) {
        held += light;
        if (held >= total / 2)
            return r;
    }
    return 0;
}

TEST(HalfFlux, LiesWithinARingOfTheHalfwaySampleOnEitherSide)
{
    for (const int subpixels : {1, 2, 5}) {
        SCOPED_TRACE(std::to_string(subpixels) + " samples a side");
        std::mt19937 random(static_cast<unsigned>(subpixels));
        std::uniform_real_distribution<double> offset(-0.5, 0.5);
        std::uniform_real_distribution<double> width(0.7, 3);
        constexpr int stars = 200;
        double sum = 0;
        for (int k = 0; k < stars; ++k) {
            const double sigma = width(random);
            const double radius = 6 * sigma + 2;
            const double step = std::max(radius / 1024, 0.02);
            const std::vector<OffsetPixel> pixels =
                gaussianStar(sigma, offset(random), offset(random), radius);
            const double off = (measure::halfFluxOf(pixels, radius, subpixels).radius -
                                halfwaySample(pixels, radius, subpixels)) /
                               step;
            EXPECT_LE(std::abs(off), 1.0 + 1e-9) << "σ " << sigma;
            sum += off;
        }
        EXPECT_NEAR(sum / stars, 0, 0.25);
    }
}

} // namespace
