// Galaxies among the stars are extended, by their size against the frame's stellar locus; the
// stars of a field with its edges less sharp, and of a defocused frame, are all kept.

#include "drawn_field.h"

#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using measure::Rejection;

struct Object {
    double x;
    double y;
};

const measure::Star *starAt(const measure::FrameMeasurement &measured, const Object &at)
{
    for (const measure::Star &star : measured.stars)
        if (std::hypot(star.x - at.x, star.y - at.y) < 3)
            return &star;
    return nullptr;
}

void expectEvery(const measure::FrameMeasurement &measured, const std::vector<Object> &objects,
                 Rejection rejection, const char *what)
{
    for (const Object &object : objects) {
        SCOPED_TRACE(std::string(what) + " at " + std::to_string(object.x) + ", " +
                     std::to_string(object.y));
        const measure::Star *star = starAt(measured, object);
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(std::string(measure::rejectionName(star->rejection)),
                  measure::rejectionName(rejection))
            << "half-flux radius " << star->hfr;
    }
}

std::vector<Object> grid(int columns, int rows, double x0, double y0, double step)
{
    std::vector<Object> places;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < columns; ++column)
            places.push_back({x0 + column * step + 0.3 * row, y0 + row * step + 0.2 * column});
    return places;
}

// A deep field: as many galaxies as stars, discs and bulges of half-flux radii 1.7 to 3 times
// the stars', one of them with an ellipticity of 0.41, the brightest brighter than the stars.
// Galaxies barely resolved are as wide as stars towards a curved field's corners, and no rule of
// size tells them apart.
TEST(ExtendedObjects, SersicGalaxiesAmongStarsAreExtended)
{
    measure::Frame frame = drawn::skyFrame("deep field", 900, 700);
    const std::vector<Object> stars = grid(4, 2, 120, 120, 200);
    for (std::size_t i = 0; i < stars.size(); ++i)
        drawn::addStar(frame, stars[i].x, stars[i].y, 2.4, 4e4 + 1e4 * static_cast<double>(i));
    struct Galaxy {
        Object at;
        double re;
        double n;
        double q;
        double angle;
        double flux;
    };
    const std::vector<Galaxy> galaxies{
        {{220, 330}, 3.5, 1.0, 0.6, 0.3, 9e4},   {{420, 340}, 4.0, 4.0, 0.8, 1.2, 1.5e5},
        {{620, 320}, 3.4, 1.0, 0.59, 2.0, 6e4},  {{820, 350}, 5.0, 2.0, 0.7, 0.7, 2e5},
        {{150, 540}, 3.5, 4.0, 0.9, 0.0, 8e4},   {{350, 560}, 3.2, 1.0, 0.7, 1.0, 5e4},
        {{560, 540}, 4.5, 1.5, 0.6, 2.5, 1.2e5}, {{760, 560}, 3.0, 3.0, 0.75, 1.6, 7e4},
    };
    std::vector<Object> galaxyPlaces;
    for (const Galaxy &galaxy : galaxies) {
        drawn::addGalaxy(frame, galaxy.at.x, galaxy.at.y, galaxy.re, galaxy.n, galaxy.q,
                         galaxy.angle, galaxy.flux);
        galaxyPlaces.push_back(galaxy.at);
    }
    const measure::FrameMeasurement measured = measure::measureFrame(frame);
    expectEvery(measured, stars, Rejection::none, "the star");
    expectEvery(measured, galaxyPlaces, Rejection::extended, "the galaxy");
    EXPECT_EQ(measured.accepted, stars.size());
    ASSERT_TRUE(measured.hfr);
    // A Moffat star of β 3 and FWHM 2.4 has a half-flux radius of 1.52, and a little more once
    // its pixels widen it.
    EXPECT_LT(measured.hfr->value, 1.7);
}

// Stars wider towards the frame's corners, as a curved field gives them, and a defocused frame
// of rings and of wide discs: every star is a point source.
TEST(ExtendedObjects, StarsOfOneFrameAreKeptHoweverWide)
{
    struct Case {
        const char *name;
        double centreFwhm;
        double cornerFwhm;
    };
    for (const Case &row : {Case{"sharp at the centre, 30 % wider at the corners", 2.5, 3.25},
                            Case{"defocused to wide discs", 12, 14}}) {
        SCOPED_TRACE(row.name);
        measure::Frame frame = drawn::skyFrame(row.name, 900, 700);
        const std::vector<Object> stars = grid(5, 4, 130, 110, 160);
        for (std::size_t i = 0; i < stars.size(); ++i) {
            const double off = std::hypot(stars[i].x - 450, stars[i].y - 350) / 570;
            drawn::addStar(frame, stars[i].x, stars[i].y,
                           row.centreFwhm + (row.cornerFwhm - row.centreFwhm) * off * off,
                           8e4 + 2e4 * static_cast<double>(i % 5));
        }
        const measure::FrameMeasurement measured = measure::measureFrame(frame);
        expectEvery(measured, stars, Rejection::none, "the star");
    }
}

} // namespace
