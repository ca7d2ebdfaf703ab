// A run that tells half-flux radii alone fits only the profiles that decide a star's rejection:
// every star, its rejection and its half-flux radius, and the frame's width are those of the run
// that fits them all, to the last bit, and no FWHM is told.

#include "drawn_field.h"
#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int side = 1000;

using drawn::addStar;
using drawn::pixel;

measure::Frame skyFrame(const std::string &name)
{
    return drawn::skyFrame(name, side, side);
}

/// A cosmic ray's streak whose profile fit follows its two bright pixels.
void addStreak(measure::Frame &frame, int x, int y)
{
    pixel(frame, x - 1, y - 1) += 19121;
    pixel(frame, x, y) += 16899;
    pixel(frame, x + 1, y + 1) += 5220;
}

void undersampledStarsAndStreaks(measure::Frame &frame)
{
    addStar(frame, 300.0, 300.0, 1.6, 1e5);
    addStar(frame, 600.5, 300.5, 1.6, 1e5);
    addStar(frame, 450.3, 600.8, 1.6, 3e4);
    addStreak(frame, 200, 800);
}

/// More stars than are fitted, sharp and wide, bright and faint, with streaks among them: the
/// fits counted the same whatever they give.
void manyStarsAndStreaks(measure::Frame &frame)
{
    std::mt19937 random(5);
    std::uniform_real_distribution<double> at(60, side - 60);
    std::uniform_real_distribution<double> flux(2e4, 4e5);
    for (int k = 0; k < 90; ++k)
        addStar(frame, at(random), at(random), k % 3 == 0 ? 1.5 : 3.5, flux(random));
    for (int k = 0; k < 6; ++k)
        addStreak(frame, static_cast<int>(at(random)), static_cast<int>(at(random)));
}

/// More stars than are fitted, each brighter than a streak whose fit rejects it: the streak is
/// past the fits, in both runs.
void fittedStarsBeforeAStreak(measure::Frame &frame)
{
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            addStar(frame, 300.3 + 80 * column, 100.6 + 110 * row, 2.0,
                    1e5 + 3e3 * (8 * row + column));
    addStreak(frame, 200, 800);
}

void streaksAlone(measure::Frame &frame)
{
    addStreak(frame, 200, 800);
    addStreak(frame, 500, 500);
    pixel(frame, 700, 300) += 9000;
    pixel(frame, 702, 300) += 7000;
}

TEST(Profiles, TellingHalfFluxRadiiAloneFitsNoFwhmAndMeasuresTheSame)
{
    const struct {
        const char *name;
        void (*draw)(measure::Frame &);
    } cases[] = {
        {"undersampled stars and streaks narrower than a pixel", undersampledStarsAndStreaks},
        {"more stars than are fitted, streaks among them", manyStarsAndStreaks},
        {"more stars than are fitted before a streak", fittedStarsBeforeAStreak},
        {"streaks and hot pixels alone", streaksAlone},
    };
    for (const auto &row : cases) {
        SCOPED_TRACE(row.name);
        measure::Frame frame = skyFrame(row.name);
        row.draw(frame);
        const measure::FrameMeasurement all = measure::measureFrame(frame);
        const measure::FrameMeasurement hfr =
            measure::measureFrame(frame, {{}, measure::Profiles::forRejectionOnly});

        ASSERT_EQ(hfr.stars.size(), all.stars.size());
        for (std::size_t i = 0; i < all.stars.size(); ++i) {
            SCOPED_TRACE("star " + std::to_string(i));
            const measure::Star &a = all.stars[i];
            const measure::Star &h = hfr.stars[i];
            EXPECT_EQ(measure::rejectionName(h.rejection),
                      std::string(measure::rejectionName(a.rejection)));
            EXPECT_EQ(h.x, a.x);
            EXPECT_EQ(h.y, a.y);
            EXPECT_EQ(h.hfr, a.hfr);
            EXPECT_EQ(h.flux, a.flux);
            EXPECT_EQ(h.radius, a.radius);
            EXPECT_FALSE(h.fwhm.has_value());
            EXPECT_FALSE(h.beta.has_value());
        }
        EXPECT_EQ(hfr.accepted, all.accepted);
        ASSERT_EQ(hfr.hfr.has_value(), all.hfr.has_value());
        if (all.hfr) {
            EXPECT_EQ(hfr.hfr->value, all.hfr->value);
            EXPECT_EQ(hfr.hfr->error, all.hfr->error);
            EXPECT_EQ(hfr.hfr->stars, all.hfr->stars);
        }
        EXPECT_EQ(hfr.problem, all.problem);
        EXPECT_FALSE(hfr.fwhm.has_value());
        // Where stars are accepted the full run fits them, so the two runs differ in that alone.
        EXPECT_EQ(all.fwhm.has_value(), all.accepted > 0);
    }
}

} // namespace
