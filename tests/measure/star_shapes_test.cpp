// What a frame's objects are taken for: stars of every shape a focus run shows are measured,
// whether sharp, undersampled, trailed or defocused into rings, and light that lies in a few
// sharp specks (hot pixels, cosmic rays) is too small, however far apart the specks are.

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

using measure::Rejection;

// A megapixel: detected on a 2 × 2 binned copy, where two hot pixels 4 px apart run together
// into one object.
constexpr int side = 1000;

/// A sky of 1000 with a noise of 10 a pixel.
measure::Frame skyFrame(const std::string &name)
{
    measure::Frame frame;
    frame.file = name;
    frame.width = side;
    frame.height = side;
    std::mt19937 random(11);
    std::normal_distribution<float> noise(0, 10);
    frame.pixels.resize(static_cast<std::size_t>(side) * side);
    for (float &pixel : frame.pixels)
        pixel = 1000 + noise(random);
    return frame;
}

float &pixel(measure::Frame &frame, int x, int y)
{
    return frame.pixels[static_cast<std::size_t>(y) * side + static_cast<std::size_t>(x)];
}

/// Adds a Moffat star of β 3, each pixel the mean of 5 × 5 samples of the profile.
void addStar(measure::Frame &frame, double x, double y, double fwhm, double flux)
{
    const double alpha = fwhm / (2 * std::sqrt(std::cbrt(2.0) - 1));
    const double scale = flux * 2 / (std::numbers::pi * alpha * alpha) / 25;
    const int reach = static_cast<int>(std::ceil(8 * fwhm));
    for (int row = static_cast<int>(y) - reach; row <= static_cast<int>(y) + reach; ++row)
        for (int column = static_cast<int>(x) - reach; column <= static_cast<int>(x) + reach;
             ++column) {
            double light = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j) {
                    const double dx = column + (j - 2) / 5.0 - x;
                    const double dy = row + (i - 2) / 5.0 - y;
                    const double base = 1 + (dx * dx + dy * dy) / (alpha * alpha);
                    light += 1 / (base * base * base);
                }
            pixel(frame, column, row) += static_cast<float>(scale * light);
        }
}

struct Drawn {
    const char *what;
    double x;
    double y;
    Rejection rejection;
    bool ring = false;
};

struct Case {
    const char *name;
    void (*draw)(measure::Frame &);
    std::vector<Drawn> objects;
};

void starAndHotPixels(measure::Frame &frame)
{
    addStar(frame, 300.3, 400.6, 3.2, 1e5);
    pixel(frame, 600, 300) += 9000;
    pixel(frame, 604, 300) += 6000;
}

void starAndCosmicRay(measure::Frame &frame)
{
    addStar(frame, 300.3, 400.6, 3.2, 1e5);
    pixel(frame, 700, 700) += 6000;
    pixel(frame, 701, 701) += 9000;
    pixel(frame, 702, 702) += 5000;
}

void undersampledStars(measure::Frame &frame)
{
    addStar(frame, 300.0, 300.0, 1.6, 1e5);
    addStar(frame, 600.5, 300.5, 1.6, 1e5);
    addStar(frame, 450.3, 600.8, 1.6, 3e4);
}

void undersampledStarsAndCosmicRay(measure::Frame &frame)
{
    undersampledStars(frame);
    // A streak whose profile fit follows its two bright pixels, to a FWHM of a quarter pixel.
    pixel(frame, 199, 799) += 19121;
    pixel(frame, 200, 800) += 16899;
    pixel(frame, 201, 801) += 5220;
}

void trailedStar(measure::Frame &frame)
{
    // Tracking that ran 8 px during the exposure, at 30° to the rows.
    for (int step = 0; step <= 24; ++step) {
        const double along = 8.0 * step / 24 - 4;
        addStar(frame, 500.2 + along * std::cos(std::numbers::pi / 6),
                500.7 + along * std::sin(std::numbers::pi / 6), 3.0, 2e5 / 25);
    }
}

void defocusedRing(measure::Frame &frame)
{
    // An annulus from 4.2 to 12 px (a central obstruction of 35 %), blurred by seeing of 3 px:
    // points of equal light half a pixel apart over its area.
    const double outer = 12;
    const double inner = 0.35 * outer;
    const double flux = 2e5 * 0.25 / (std::numbers::pi * (outer * outer - inner * inner));
    for (double r = inner + 0.25; r < outer; r += 0.5) {
        const int around = static_cast<int>(std::lround(2 * std::numbers::pi * r / 0.5));
        for (int k = 0; k < around; ++k) {
            const double angle = 2 * std::numbers::pi * k / around;
            addStar(frame, 500.4 + r * std::cos(angle), 500.1 + r * std::sin(angle), 3.0, flux);
        }
    }
}

TEST(StarShapes, StarsAreMeasuredAndSpecksAreTooSmall)
{
    const std::vector<Case> cases{
        {"a star and two hot pixels 4 px apart",
         starAndHotPixels,
         {{"the star", 300.3, 400.6, Rejection::none},
          {"the hot pixels", 601.6, 300, Rejection::tiny}}},
        {"a star and a cosmic ray's streak of three pixels",
         starAndCosmicRay,
         {{"the star", 300.3, 400.6, Rejection::none}, {"the streak", 701, 701, Rejection::tiny}}},
        {"undersampled stars (FWHM 1.6 px) on a pixel's centre, its corner and between",
         undersampledStars,
         {{"the centred star", 300, 300, Rejection::none},
          {"the star on a corner", 600.5, 300.5, Rejection::none},
          {"the faint star", 450.3, 600.8, Rejection::none}}},
        {"undersampled stars and a cosmic ray narrower than a pixel",
         undersampledStarsAndCosmicRay,
         {{"the centred star", 300, 300, Rejection::none},
          {"the star on a corner", 600.5, 300.5, Rejection::none},
          {"the faint star", 450.3, 600.8, Rejection::none},
          {"the streak", 200, 800, Rejection::tiny}}},
        {"a trailed star", trailedStar, {{"the trail", 500.2, 500.7, Rejection::none}}},
        {"a defocused ring", defocusedRing, {{"the ring", 500.4, 500.1, Rejection::none, true}}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        measure::Frame frame = skyFrame(row.name);
        row.draw(frame);
        const measure::FrameMeasurement measured = measure::measureFrame(frame);
        std::size_t accepted = 0;
        for (const Drawn &object : row.objects) {
            SCOPED_TRACE(object.what);
            accepted += object.rejection == Rejection::none ? 1 : 0;
            const measure::Star *found = nullptr;
            for (const measure::Star &star : measured.stars)
                if (std::hypot(star.x - object.x, star.y - object.y) < 3)
                    found = &star;
            ASSERT_NE(found, nullptr) << "nothing found there";
            EXPECT_EQ(measure::rejectionName(found->rejection),
                      std::string(measure::rejectionName(object.rejection)))
                << "half-flux radius " << found->hfr;
            EXPECT_EQ(found->ring, object.ring);
        }
        // Nothing else is taken for a star, so the frame's width is the stars' alone.
        EXPECT_EQ(measured.accepted, accepted);
    }
}

// Each side of the frame is its own: on a wide frame and on a tall one, a star whose measuring
// circle crosses the bottom or the right edge is at the edge, and one as far from the other
// sides is not.
TEST(StarShapes, EachSideOfAFrameOfAnyShapeHasItsEdge)
{
    struct Placed {
        const char *name;
        int width;
        int height;
        double x;
        double y;
        Rejection rejection;
    };
    const std::vector<Placed> cases{
        {"a wide frame, a star 4 px above the bottom", 600, 200, 300.3, 195.6, Rejection::edge},
        {"a wide frame, a star 4 px from the right", 600, 200, 595.4, 100.2, Rejection::edge},
        {"a wide frame, a star 20 px above the bottom", 600, 200, 300.3, 179.6, Rejection::none},
        {"a tall frame, a star 4 px above the bottom", 200, 600, 100.3, 595.6, Rejection::edge},
        {"a tall frame, a star 4 px from the right", 200, 600, 195.4, 300.2, Rejection::edge},
        {"a tall frame, a star far below its width", 200, 600, 100.3, 400.6, Rejection::none},
        {"a tall frame, a star 20 px from the right", 200, 600, 179.4, 300.2, Rejection::none},
    };
    for (const Placed &row : cases) {
        SCOPED_TRACE(row.name);
        measure::Frame frame = drawn::skyFrame(row.name, row.width, row.height);
        drawn::addStar(frame, row.x, row.y, 3, 1e5);
        drawn::addStar(frame, row.width / 4.0 + 0.3, row.height / 4.0 + 0.6, 3, 1e5);
        const measure::FrameMeasurement measured = measure::measureFrame(frame);
        const measure::Star *found = nullptr;
        for (const measure::Star &star : measured.stars)
            if (std::hypot(star.x - row.x, star.y - row.y) < 3)
                found = &star;
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::string(measure::rejectionName(found->rejection)),
                  measure::rejectionName(row.rejection));
    }
}

} // namespace
