// A frame holding one object far larger than any star (a nebula, the glow of the Moon) is
// searched with room for all of its pixels, and what a frame measures does not depend on the
// frames searched before it.

#include "drawn_field.h"

#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

/// Stars on a grid, and a glow `peak` above the sky at the centre, Gaussian of σ `sigma`.
measure::Frame fieldWithGlow(const std::string &name, double peak, double sigma)
{
    measure::Frame frame = drawn::skyFrame(name, 640, 480);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 4; ++column)
            drawn::addStar(frame, 60.3 + 170 * column, 50.6 + 180 * row, 3, 5e4);
    if (peak > 0)
        drawn::addProfile(frame, 320, 240, 4 * sigma, peak * 2 * M_PI * sigma * sigma,
                          [sigma](double dx, double dy) {
                              return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)) /
                                     (2 * M_PI * sigma * sigma);
                          });
    return frame;
}

void expectSame(const measure::FrameMeasurement &first, const measure::FrameMeasurement &again)
{
    ASSERT_TRUE(first.hfr);
    ASSERT_TRUE(again.hfr);
    EXPECT_EQ(first.hfr->value, again.hfr->value);
    EXPECT_EQ(first.hfr->error, again.hfr->error);
    ASSERT_EQ(first.stars.size(), again.stars.size());
    for (std::size_t i = 0; i < first.stars.size(); ++i) {
        EXPECT_EQ(first.stars[i].x, again.stars[i].x);
        EXPECT_EQ(first.stars[i].y, again.stars[i].y);
        EXPECT_EQ(first.stars[i].hfr, again.stars[i].hfr);
        EXPECT_EQ(first.stars[i].rejection, again.stars[i].rejection);
    }
}

// The glow stands above the detection threshold over a disc of about 2.5 σ: 45,000 pixels at
// σ 48, 180,000 at σ 96 (more than half the frame), where the stars need a few hundred.
TEST(LargeObject, AGlowOfMostOfTheFrameIsFoundWithTheStars)
{
    const measure::FrameMeasurement plain = measure::measureFrame(fieldWithGlow("stars", 0, 1));
    ASSERT_FALSE(plain.problem) << *plain.problem;
    for (const double sigma : {48.0, 96.0}) {
        SCOPED_TRACE("glow of sigma " + std::to_string(sigma));
        const measure::FrameMeasurement glowing =
            measure::measureFrame(fieldWithGlow("glow", 400, sigma));
        ASSERT_FALSE(glowing.problem) << *glowing.problem;
        EXPECT_GE(glowing.accepted, 6u);
        expectSame(plain, measure::measureFrame(fieldWithGlow("stars", 0, 1)));
    }
}

} // namespace
