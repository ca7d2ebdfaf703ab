// The sharpest frames keep their FWHM: every star of a frame near focus has a Moffat fit,
// whatever its profile's wings, from a Gaussian's (β without bound) to wings far wider than a
// Moffat star's of β 3.

#include "drawn_field.h"

#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

TEST(StarProfiles, EveryStarNearFocusHasAFwhm)
{
    struct Profile {
        const char *name;
        double fwhm;
        double beta; ///< 0 for a Gaussian
    };
    for (const Profile &row : {Profile{"Gaussian stars of FWHM 2.5 px", 2.5, 0},
                               Profile{"Gaussian stars of FWHM 2.2 px", 2.2, 0},
                               Profile{"Moffat stars of β 1.6, FWHM 2.2 px", 2.2, 1.6},
                               Profile{"Moffat stars of β 4, FWHM 2.4 px", 2.4, 4}}) {
        SCOPED_TRACE(row.name);
        measure::Frame frame = drawn::skyFrame(row.name, 640, 420);
        for (int i = 0; i < 30; ++i) {
            const double x = 50.3 + 55 * (i % 10) + 0.37 * i;
            const double y = 60.6 + 140 * (i / 10) + 0.21 * i;
            const double flux = 4e4 + 3e3 * i;
            if (row.beta > 0) {
                drawn::addStar(frame, x, y, row.fwhm, flux, row.beta);
            } else {
                const double sigma = row.fwhm / (2 * std::sqrt(2 * std::log(2.0)));
                drawn::addProfile(frame, x, y, 6 * row.fwhm, flux, [&](double dx, double dy) {
                    return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)) /
                           (2 * std::numbers::pi * sigma * sigma);
                });
            }
        }
        const measure::FrameMeasurement measured = measure::measureFrame(frame);
        EXPECT_EQ(measured.accepted, 30u);
        ASSERT_TRUE(measured.fwhm);
        EXPECT_EQ(measured.fwhm->stars, measured.accepted);
        // The pixels widen a star of 2.2 px by some 6 %.
        EXPECT_GT(measured.fwhm->value / row.fwhm, 1.0);
        EXPECT_LT(measured.fwhm->value / row.fwhm, 1.1);
        for (const measure::Star &star : measured.stars)
            if (star.beta) {
                EXPECT_GE(*star.beta, 1.0);
                EXPECT_LE(*star.beta, 20.0);
            }
    }
}

} // namespace
