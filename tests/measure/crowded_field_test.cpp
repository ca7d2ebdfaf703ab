// A Milky Way field: thousands of compact stars on a frame large enough to be detected on a
// binned copy. Enough single stars are measured for the frame's width to be theirs, and each
// star measured is one star, not stars run together.

#include "drawn_field.h"

#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

struct Drawn {
    double x;
    double y;
    double flux;
};

constexpr double fwhm = 3;
// A Moffat star's half-flux radius at β 3: α·√(√2 − 1).
const double trueHfr = fwhm / (2 * std::sqrt(std::cbrt(2.0) - 1)) * std::sqrt(std::sqrt(2.0) - 1);

/// Adds `star` as a Moffat profile of β 3 out to 5 FWHM: each pixel within 2 FWHM the mean of
/// 5 × 5 samples, as drawn_field.h draws, and each pixel beyond it its centre's value, where the
/// profile is nearly flat across a pixel. Forty thousand stars are drawn in seconds under the
/// sanitizers too.
void addCompactStar(measure::Frame &frame, const Drawn &star, double alpha, double norm)
{
    const auto profile = [&](double dx, double dy) {
        const double base = 1 + (dx * dx + dy * dy) / (alpha * alpha);
        return norm / (base * base * base);
    };
    const int reach = static_cast<int>(std::ceil(5 * fwhm));
    const double sampled = 2 * fwhm;
    for (int row = std::max(0, static_cast<int>(star.y) - reach);
         row <= std::min(frame.height - 1, static_cast<int>(star.y) + reach); ++row)
        for (int column = std::max(0, static_cast<int>(star.x) - reach);
             column <= std::min(frame.width - 1, static_cast<int>(star.x) + reach); ++column) {
            const double dx = column - star.x;
            const double dy = row - star.y;
            double light = 0;
            if (dx * dx + dy * dy > sampled * sampled) {
                light = profile(dx, dy);
            } else {
                for (int i = 0; i < 5; ++i)
                    for (int j = 0; j < 5; ++j)
                        light += profile(dx + (j - 2) / 5.0, dy + (i - 2) / 5.0);
                light /= 25;
            }
            drawn::pixel(frame, column, row) += static_cast<float>(star.flux * light);
        }
}

/// `count` stars of FWHM 3 px at random places on a 12-megapixel frame, their fluxes spread
/// over a factor of 30.
measure::Frame busyField(int count, std::vector<Drawn> &drawnStars)
{
    measure::Frame frame = drawn::skyFrame("busy field", 4000, 3000);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> across(10, 3990), down(10, 2990), share(0, 1);
    const double alpha = fwhm / (2 * std::sqrt(std::cbrt(2.0) - 1));
    const double norm = 2 / (std::numbers::pi * alpha * alpha);
    for (int i = 0; i < count; ++i) {
        const Drawn star{across(random), down(random),
                         std::min(1e5 * std::pow(1 - 0.999 * share(random), -1 / 1.2), 3e6)};
        drawnStars.push_back(star);
        addCompactStar(frame, star, alpha, norm);
    }
    return frame;
}

// Under AddressSanitizer SEP's deblending of the larger field spends minutes in its large
// allocations; the smaller one takes the same paths through this program's code.
#ifdef __SANITIZE_ADDRESS__
constexpr int starCounts[] = {10000};
#else
constexpr int starCounts[] = {10000, 30000};
#endif

TEST(CrowdedField, EnoughSingleStarsAreMeasured)
{
    for (const int count : starCounts) {
        SCOPED_TRACE(std::to_string(count) + " stars");
        std::vector<Drawn> drawnStars;
        const measure::FrameMeasurement measured =
            measure::measureFrame(busyField(count, drawnStars));
        EXPECT_GE(measured.accepted, 50u);
        ASSERT_TRUE(measured.hfr);
        // The pixels widen a star of 3 px by 3 %; blends would widen it by far more.
        EXPECT_NEAR(measured.hfr->value / trueHfr, 1.03, 0.04);
        // A measured star is one drawn star, within a pixel of where it was drawn and with no
        // other star of a tenth of its light within 4 px; a few measured stars are pairs too
        // close and too unequal for any rule of shape to part them.
        std::size_t single = 0;
        for (const measure::Star &star : measured.stars) {
            if (star.rejection != measure::Rejection::none)
                continue;
            std::size_t near = 0;
            double nearest = 1e9;
            for (const Drawn &other : drawnStars) {
                const double distance = std::hypot(other.x - star.x, other.y - star.y);
                nearest = std::min(nearest, distance);
                near += distance < 4 && other.flux > 0.1 * star.flux ? 1 : 0;
            }
            single += nearest < 1 && near <= 1 ? 1 : 0;
        }
        EXPECT_GE(static_cast<double>(single), 0.85 * static_cast<double>(measured.accepted));
    }
}

} // namespace
