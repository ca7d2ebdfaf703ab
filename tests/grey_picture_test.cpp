#include "plot/grey_picture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A sky of 100 with a small repeating pattern, so that it has a noise to stretch by.
std::vector<float> sky(int width, int height)
{
    std::vector<float> values(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = 100.f + static_cast<float>(i % 7) - 3.f;
    return values;
}

std::uint8_t at(const plot::GreyPicture &picture, int x, int y)
{
    return picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                          static_cast<std::size_t>(x)];
}

// The least whole factor that brings the longest side to 1600 or less; a part block at the
// right or bottom is a pixel of its own.
TEST(GreyPicture, ScalesTheLongestSideTo1600AtMost)
{
    struct Scaling {
        int width, height;
        int step, pictureWidth, pictureHeight;
    };
    for (const Scaling &c : {Scaling{200, 100, 1, 200, 100}, Scaling{1600, 1200, 1, 1600, 1200},
                             Scaling{1601, 900, 2, 801, 450}, Scaling{4000, 3000, 3, 1334, 1000},
                             Scaling{900, 6001, 4, 225, 1501}, Scaling{1, 5000, 4, 1, 1250}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const std::vector<float> values = sky(c.width, c.height);
        const plot::GreyPicture picture =
            plot::greyPicture(values.data(), values.size(), c.width, c.height);
        EXPECT_EQ(picture.step, c.step);
        EXPECT_EQ(picture.width, c.pictureWidth);
        EXPECT_EQ(picture.height, c.pictureHeight);
        EXPECT_EQ(picture.pixels.size(),
                  static_cast<std::size_t>(c.pictureWidth * c.pictureHeight));
    }
}

TEST(GreyPicture, AFrameWithoutItsPixelsHasNoPicture)
{
    const std::vector<float> values = sky(10, 10);
    for (const auto &[width, height, count] :
         {std::tuple{0, 10, values.size()}, {10, -1, values.size()}, {10, 11, values.size()}}) {
        const plot::GreyPicture picture = plot::greyPicture(values.data(), count, width, height);
        EXPECT_TRUE(picture.pixels.empty()) << width << "x" << height;
        EXPECT_EQ(picture.width * picture.height, 0);
    }
}

// Each picture pixel is the mean of the block it covers: a one-pixel star at an odd place in a
// frame scaled by 2 still shows, where a sample of every second pixel would miss it.
TEST(GreyPicture, AStarOfOnePixelShowsOnAScaledDownPicture)
{
    const int width = 3200, height = 100;
    std::vector<float> values = sky(width, height);
    values[51 * width + 3001] = 10000;
    const plot::GreyPicture picture =
        plot::greyPicture(values.data(), values.size(), width, height);
    ASSERT_EQ(picture.step, 2);
    EXPECT_EQ(at(picture, 1500, 25), 255);
    EXPECT_LT(at(picture, 1499, 25), 128);
}

// Dark sky: its median at the square root of 2/32 of white; no number is black, and a saturated
// star white.
TEST(GreyPicture, StretchesFromTwoNoiseBelowTheSkyToThirtyAbove)
{
    const int width = 50, height = 40;
    std::vector<float> values = sky(width, height);
    values[0] = std::numeric_limits<float>::quiet_NaN();
    values[1] = std::numeric_limits<float>::infinity();
    values[2] = 65535;
    const plot::GreyPicture picture =
        plot::greyPicture(values.data(), values.size(), width, height);
    EXPECT_EQ(at(picture, 0, 0), 0);
    EXPECT_EQ(at(picture, 1, 0), 0);
    EXPECT_EQ(at(picture, 2, 0), 255);
    // 100 is the median; the pattern's absolute deviations have the median 2, a noise of 2.97.
    EXPECT_EQ(at(picture, 3 + 7, 0), std::lround(255 * std::sqrt(2.0 / 32)));
    // A flat frame has no noise: still a picture, of a dark sky.
    const std::vector<float> flat(100, 7.f);
    const std::uint8_t level = plot::greyPicture(flat.data(), flat.size(), 10, 10).pixels[5];
    EXPECT_GT(level, 0);
    EXPECT_LT(level, 128);
}

} // namespace
