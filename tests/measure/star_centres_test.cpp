// A star is measured about its own centre, found by a window of its own size: light about it
// that is not its own (a faint glow, a neighbour's wing, noise) does not pull it off; and its
// sky is as true on a camera that steps in 16 ADU as on one that does not.

#include "drawn_field.h"

#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const measure::Star *starAt(const measure::FrameMeasurement &measured, double x, double y)
{
    for (const measure::Star &star : measured.stars)
        if (std::hypot(star.x - x, star.y - y) < 4)
            return &star;
    return nullptr;
}

/// A faint glow of Gaussian σ `sigma` and `peak` above the sky: a galaxy's halo, a nebula's
/// knot, the unresolved light of a busy field.
void addGlow(measure::Frame &frame, double x, double y, double sigma, double peak)
{
    for (int row = 0; row < frame.height; ++row)
        for (int column = 0; column < frame.width; ++column) {
            const double r2 = (column - x) * (column - x) + (row - y) * (row - y);
            drawn::pixel(frame, column, row) +=
                static_cast<float>(peak * std::exp(-r2 / (2 * sigma * sigma)));
        }
}

// The same compact star alone and at the edge of a glow, 60 ADU at its peak, that its detection
// takes in.
TEST(StarCentres, AGlowInsideTheDetectionMovesNoCentre)
{
    measure::Frame frame = drawn::skyFrame("glow", 400, 300);
    drawn::addStar(frame, 100.3, 80.6, 2.3, 3e4);
    drawn::addStar(frame, 250.3, 180.6, 2.3, 3e4);
    addGlow(frame, 257.5, 183.0, 5, 60);
    const measure::FrameMeasurement measured = measure::measureFrame(frame);
    const measure::Star *alone = starAt(measured, 100.3, 80.6);
    const measure::Star *glowing = starAt(measured, 250.3, 180.6);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(glowing, nullptr);
    EXPECT_NEAR(alone->x, 100.3, 0.05);
    EXPECT_NEAR(alone->y, 80.6, 0.05);
    EXPECT_NEAR(glowing->x, 250.3, 0.1);
    EXPECT_NEAR(glowing->y, 180.6, 0.1);
    // The glow's own light in the measuring circle widens the star by a quarter; measured about
    // a centre pulled 1.3 px towards the glow, by 60 %.
    EXPECT_LT(glowing->hfr / alone->hfr, 1.3);
}

// A camera whose converter steps in 16 ADU, with a sky noise of 10: the star's sky, and so its
// half-flux radius, is that of the same frame unquantised.
TEST(StarCentres, QuantisedSkyGivesTheSameWidths)
{
    measure::Frame frame = drawn::skyFrame("smooth", 600, 400, 1003);
    for (int i = 0; i < 12; ++i)
        drawn::addStar(frame, 60.3 + 45 * i, 100.6 + 17 * (i % 4), 4, 1.5e4 + 2e3 * i);
    measure::Frame quantised = frame;
    quantised.file = "quantised";
    for (float &v : quantised.pixels)
        v = 16 * std::round(v / 16);
    const measure::FrameMeasurement smooth = measure::measureFrame(frame);
    const measure::FrameMeasurement stepped = measure::measureFrame(quantised);
    ASSERT_TRUE(smooth.hfr);
    ASSERT_TRUE(stepped.hfr);
    EXPECT_EQ(stepped.accepted, smooth.accepted);
    EXPECT_NEAR(stepped.hfr->value / smooth.hfr->value, 1, 0.003);
}

} // namespace
