// A colour camera's FITS frame is a mosaic when its header says so, and is measured on the
// means of its 2 × 2 windows: a coloured sky comes out flat, and a window that holds a clipped
// pixel reads the saturation level.

#include "fits_bytes.h"

#include "measure/frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using fitsbytes::card;

constexpr int side = 6;

class Mosaics : public ::testing::Test {
protected:
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("vfocus-mosaics-" + std::to_string(::getpid()));

    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    measure::Frame read(const std::vector<double> &values, const std::vector<std::string> &cards,
                        std::vector<long> axes = {side, side}) const
    {
        const std::string path = (dir_ / "frame.fits").string();
        std::ofstream(path, std::ios::binary) << fitsbytes::image(-32, axes, values, cards);
        return measure::readFrame(path);
    }
};

/// An RGGB sky: red 500, green 1000, blue 700 (each a quarter of the luminance 800's sum).
std::vector<double> colouredSky(std::size_t planes = 1)
{
    std::vector<double> values;
    for (std::size_t plane = 0; plane < planes; ++plane)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                values.push_back(y % 2 == 0 ? (x % 2 == 0 ? 500 : 1000)
                                            : (x % 2 == 0 ? 1000 : 700));
    return values;
}

TEST_F(Mosaics, TheHeaderTellsAMosaicAndItsSkyComesOutFlat)
{
    struct Case {
        const char *name;
        std::vector<std::string> cards;
        bool mosaic;
    };
    const std::vector<Case> cases{
        {"BAYERPAT RGGB", {card("BAYERPAT", "'RGGB'")}, true},
        {"BAYERPAT in lower case", {card("BAYERPAT", "'bggr'")}, true},
        {"BAYERPAT GRBG", {card("BAYERPAT", "'GRBG    '")}, true},
        {"FILTER GBRG", {card("FILTER", "'GBRG'")}, true},
        {"FILTER L", {card("FILTER", "'L'")}, false},
        {"FILTER RGB", {card("FILTER", "'RGB'")}, false},
        {"BAYERPAT that is no pattern over FILTER RGGB",
         {card("BAYERPAT", "'XYZW'"), card("FILTER", "'RGGB'")},
         false},
        {"no card", {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const measure::Frame frame = read(colouredSky(), c.cards);
        EXPECT_EQ(frame.width, c.mosaic ? side - 1 : side);
        EXPECT_EQ(frame.height, c.mosaic ? side - 1 : side);
        if (c.mosaic)
            for (const float pixel : frame.pixels)
                EXPECT_EQ(pixel, 800);
        else
            EXPECT_EQ(frame.at(1, 1), 700);
    }
    // A colour cube's first plane is an image of its own colour, not a mosaic.
    EXPECT_EQ(read(colouredSky(3), {card("BAYERPAT", "'RGGB'")}, {side, side, 3}).width, side);
}

TEST_F(Mosaics, AWindowThatHoldsAClippedPixelIsClipped)
{
    std::vector<double> values = colouredSky();
    values[2 * side + 3] = 40000;
    const measure::Frame frame =
        read(values, {card("BAYERPAT", "'RGGB'"), card("SATURATE", "40000")});
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            SCOPED_TRACE("window at " + std::to_string(x) + "," + std::to_string(y));
            const bool holdsIt = (x == 2 || x == 3) && (y == 1 || y == 2);
            EXPECT_EQ(frame.at(x, y), holdsIt ? 40000 : 800);
        }
    // Below the level, the pixel is only bright.
    values[2 * side + 3] = 39999;
    EXPECT_EQ(read(values, {card("BAYERPAT", "'RGGB'"), card("SATURATE", "40000")}).at(2, 1),
              (39999 + 500 + 1000 + 700) / 4.0f);
}

// The fuzzer's seed: a 32 × 24 RGGB DNG of black level 512 and white level 60000, a star's
// brightest pixel, at 15,11, clipped.
TEST_F(Mosaics, ARawFrameIsMeasuredAtTheSensorsScaleWithItsWhiteLevel)
{
    const measure::Frame frame =
        measure::readFrame(std::string(VFOCUS_FRAME_SEEDS_DIR) + "/dng-rggb-clipped");
    EXPECT_EQ(frame.width, 31);
    EXPECT_EQ(frame.height, 23);
    EXPECT_EQ(frame.whiteLevel, 60000 - 512);
    EXPECT_EQ(frame.saturation, frame.whiteLevel);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            SCOPED_TRACE("window at " + std::to_string(x) + "," + std::to_string(y));
            const bool holdsIt = (x == 14 || x == 15) && (y == 10 || y == 11);
            EXPECT_EQ(frame.at(x, y) == 60000 - 512, holdsIt);
        }
    // A FITS frame has no camera's white level.
    EXPECT_EQ(read(colouredSky(), {card("BAYERPAT", "'RGGB'")}).whiteLevel, std::nullopt);
}

} // namespace
