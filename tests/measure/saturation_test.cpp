// Clipped stars are saturated wherever the level comes from: the user's, the header's, or a
// pile-up in the data that hot pixels above it do not hide; a star at the level in a single
// pixel is clipped, and a field of quantised, unclipped stars has no pile-up.

#include "drawn_field.h"

#include "measure/frame.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

using measure::Rejection;
using measure::SaturationSource;

constexpr double clip = 13583;

struct Placed {
    double x;
    double y;
    double flux;
};

// Unclipped stars peak at 2700 to 3500, clipped ones at ten times that above the sky of 1000.
const std::vector<Placed> faintStars{{100.3, 100.6, 6e4}, {300.7, 120.2, 6e4}, {500.1, 90.4, 6e4},
                                     {150.5, 300.5, 6e4}, {420.2, 330.8, 6e4}, {620.6, 260.3, 6e4},
                                     {250.4, 480.1, 6e4}, {560.9, 470.7, 6e4}};
const std::vector<Placed> brightStars{
    {200.2, 200.3, 6e5}, {400.6, 230.1, 8e5}, {650.3, 420.4, 7e5}, {120.8, 420.6, 9e5}};

/// A DSLR's mosaic as its FITS holds it: integer values, each 2 × 2 cell's colours at their own
/// gains, every pixel clipped at `clip`, and hot pixels well above it that never clip.
measure::Frame clippingMosaic(bool withHotPixels = true)
{
    measure::Frame frame = drawn::skyFrame("clipping mosaic", 720, 560);
    for (const auto &[x, y, flux] : faintStars)
        drawn::addStar(frame, x, y, 4, flux);
    for (const auto &[x, y, flux] : brightStars)
        drawn::addStar(frame, x, y, 4, flux);
    const float gains[4] = {1.0f, 0.93f, 0.93f, 0.86f};
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            float &v = drawn::pixel(frame, x, y);
            v = std::min(std::round(v * gains[(y % 2) * 2 + x % 2]), static_cast<float>(clip));
        }
    if (withHotPixels)
        for (const auto &[x, y, value] : {std::tuple{30, 500, 16383.f},
                                          {700, 30, 15211.f},
                                          {360, 20, 14990.f},
                                          {690, 540, 16383.f}})
            drawn::pixel(frame, x, y) = value;
    return frame;
}

const measure::Star *starAt(const measure::FrameMeasurement &measured, double x, double y)
{
    for (const measure::Star &star : measured.stars)
        if (std::hypot(star.x - x, star.y - y) < 3)
            return &star;
    return nullptr;
}

void expectRejections(const measure::FrameMeasurement &measured, Rejection faint, Rejection bright)
{
    for (const auto &[stars, rejection] :
         {std::pair{&faintStars, faint}, std::pair{&brightStars, bright}})
        for (const auto &[x, y, flux] : *stars) {
            SCOPED_TRACE("the star at " + std::to_string(x) + ", " + std::to_string(y));
            const measure::Star *star = starAt(measured, x, y);
            ASSERT_NE(star, nullptr);
            EXPECT_EQ(std::string(measure::rejectionName(star->rejection)),
                      measure::rejectionName(rejection));
        }
}

TEST(Saturation, ClippedStarsOfAMosaicWithHotPixelsAboveTheClipAreSaturated)
{
    for (const bool hotPixels : {true, false}) {
        SCOPED_TRACE(hotPixels ? "with hot pixels" : "without hot pixels");
        const measure::FrameMeasurement measured = measure::measureFrame(clippingMosaic(hotPixels));
        ASSERT_TRUE(measured.saturation);
        EXPECT_EQ(measured.saturation->level, clip);
        EXPECT_EQ(measured.saturation->source, SaturationSource::data);
        expectRejections(measured, Rejection::none, Rejection::saturated);
        // The frame's width is its unclipped stars' alone.
        ASSERT_TRUE(measured.hfr);
        EXPECT_EQ(measured.hfr->stars, faintStars.size());
    }
}

TEST(Saturation, TheLevelComesFromTheOptionThenTheHeaderThenTheData)
{
    struct Case {
        const char *name;
        std::optional<double> header;
        std::optional<double> option;
        double level;
        SaturationSource source;
        Rejection faint;
    };
    const std::vector<Case> cases{
        {"no SATURATE: the pile-up", std::nullopt, std::nullopt, clip, SaturationSource::data,
         Rejection::none},
        {"SATURATE below every star's peak", 2500, std::nullopt, 2500, SaturationSource::header,
         Rejection::saturated},
        {"--saturation over SATURATE", 2500, 20000, 20000, SaturationSource::option,
         Rejection::none},
        {"--saturation below every star's peak", std::nullopt, 2500, 2500, SaturationSource::option,
         Rejection::saturated},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        measure::Frame frame = clippingMosaic();
        frame.saturation = row.header;
        const measure::FrameMeasurement measured = measure::measureFrame(frame, {row.option});
        ASSERT_TRUE(measured.saturation);
        EXPECT_EQ(measured.saturation->level, row.level);
        EXPECT_EQ(measured.saturation->source, row.source);
        expectRejections(measured, row.faint,
                         row.level > clip ? Rejection::none : Rejection::saturated);
    }
}

// A star's brightest pixel exactly at the level is clipped: the level is the first value a
// clipped pixel holds, whatever else the star's pixels hold.
TEST(Saturation, AStarAtTheLevelInOnePixelIsSaturated)
{
    measure::Frame frame = drawn::skyFrame("one pixel at the level", 400, 300);
    drawn::addStar(frame, 200.3, 150.6, 3.5, 1e5);
    drawn::addStar(frame, 100.5, 80.2, 3.5, 4e4);
    float brightest = 0;
    for (int y = 140; y < 160; ++y)
        for (int x = 190; x < 210; ++x)
            brightest = std::max(brightest, drawn::pixel(frame, x, y));
    for (const auto &[level, rejection] :
         {std::pair{static_cast<double>(brightest), Rejection::saturated},
          {std::nextafter(static_cast<double>(brightest), 1e9), Rejection::none}}) {
        SCOPED_TRACE("the level " + std::to_string(level));
        frame.saturation = level;
        const measure::FrameMeasurement measured = measure::measureFrame(frame);
        const measure::Star *star = starAt(measured, 200.3, 150.6);
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(std::string(measure::rejectionName(star->rejection)),
                  measure::rejectionName(rejection));
        const measure::Star *other = starAt(measured, 100.5, 80.2);
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->rejection, Rejection::none);
    }
}

// A camera that steps in 16 ADU repeats values in bright stars' cores, and an 8-bit one all
// the more; no value piles up as clipping does, and no star is saturated.
TEST(Saturation, QuantisedUnclippedStarsHaveNoPileUp)
{
    for (const double step : {1.0, 16.0}) {
        SCOPED_TRACE("a step of " + std::to_string(step));
        measure::Frame frame = drawn::skyFrame("quantised", 720, 560);
        for (const auto &[x, y, flux] : faintStars)
            drawn::addStar(frame, x, y, 2.5, flux * 2);
        for (float &v : frame.pixels)
            v = static_cast<float>(std::round(v / step) * step);
        const measure::FrameMeasurement measured = measure::measureFrame(frame);
        EXPECT_FALSE(measured.saturation);
        EXPECT_EQ(measured.accepted, faintStars.size());
    }
}

} // namespace
