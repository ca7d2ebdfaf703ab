/*
 * Checks how plot::figureLayout turns a figure's data into axis ranges, margins, ticks and labels,
 * and which values it refuses. The table rows go through one parameterised test that compares both
 * ranges; the other tests build their own figures and look at the mapping onto the plot area, the
 * clock axis, the left margin and the reach of a best focus. A refusal is a thrown plot::Error,
 * which layoutError turns into text for comparing. No state passes between the tests.
 */
#include "plot/draw/layout.h"
#include "plot/plot_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>

namespace {

using plot::Figure;

// The readings carry no error, so their widths alone count towards the width range; a test that
// needs an error sets it on the returned figure.
Figure readingsAt(std::vector<plot::Point> points)
{
    Figure figure;
    for (const plot::Point &point : points)
        figure.readings.push_back({point.position, point.width, std::nullopt, ""});
    return figure;
}

struct RangeCase {
    const char *name;
    Figure figure;
    plot::Range positions, widths;
};

// A failing row is shown by its name, not by its bytes.
void PrintTo(const RangeCase &row, std::ostream *out)
{
    *out << row.name;
}

class LayoutRangeTest : public testing::TestWithParam<RangeCase> {};

TEST_P(LayoutRangeTest, CoversEveryValueWithAMargin)
{
    const RangeCase &c = GetParam();
    const plot::Layout layout = plot::figureLayout(c.figure, {});
    EXPECT_DOUBLE_EQ(layout.positions.low, c.positions.low);
    EXPECT_DOUBLE_EQ(layout.positions.high, c.positions.high);
    EXPECT_DOUBLE_EQ(layout.widths.low, c.widths.low);
    EXPECT_DOUBLE_EQ(layout.widths.high, c.widths.high);
}

Figure everyKindOfElement()
{
    // The four ends come from different elements: the point gives position 800, the interval and
    // the curve's focus line (1300 + 100) give 1400, the segment's end gives width -1, and the
    // reading with its error gives 5 + 1 = 6.
    Figure figure = readingsAt({{1000, 5}});
    figure.readings[0].error = 1; // widths up to 6
    figure.curves.push_back({"fit", {{900, 2}, {950, 1}}, plot::FocusLine{1300, 100, ""}});
    figure.construction.segments.push_back({{1000, 5}, {1100, -1}});
    figure.construction.points.push_back({{800, 0}, ""});
    figure.construction.intervals.push_back({1000, 1400, 0.5, ""});
    figure.construction.bestFocus = plot::FocusLine{1100, 0, ""};
    return figure; // positions 800 to 1400, widths -1 to 6
}

// The margin is 5 % of the span on either side: WorkedExample spans 400 positions, so 20 more each
// way give 980 to 1420. OneReading has no span, so 1000 first widens to 900 to 1100, then by 10.
// Ten per cent of zero is nothing, so zero widens to -1 to 1 instead, and an empty figure gets 0
// to 1 without a margin.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutRangeTest,
    testing::Values(RangeCase{"WorkedExample",
                              readingsAt({{1000, 5}, {1100, 4}, {1400, 3}}),
                              {980, 1420},
                              {2.9, 5.1}},
                    RangeCase{
                        "EveryKindOfElement", everyKindOfElement(), {770, 1430}, {-1.35, 6.35}},
                    // One value: ±10 % of it, then the margin.
                    RangeCase{"OneReading", readingsAt({{1000, 5}}), {890, 1110}, {4.45, 5.55}},
                    RangeCase{"OneReadingAtZero", readingsAt({{0, 0}}), {-1.1, 1.1}, {-1.1, 1.1}},
                    RangeCase{"Nothing", Figure{}, {0, 1}, {0, 1}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(LayoutTest, MapsTheRangesOntoThePlotArea)
{
    const plot::Layout layout =
        plot::figureLayout(readingsAt({{1000, 5}, {1100, 4}, {1400, 3}}), {640, 480});
    EXPECT_DOUBLE_EQ(layout.x(layout.positions.low), layout.left);
    EXPECT_DOUBLE_EQ(layout.x(layout.positions.high), layout.right);
    EXPECT_DOUBLE_EQ(layout.y(layout.widths.low), layout.bottom);
    EXPECT_DOUBLE_EQ(layout.y(layout.widths.high), layout.top);
    EXPECT_GT(layout.left, 0);
    EXPECT_LT(layout.right, 640);
    EXPECT_GT(layout.top, 0);
    EXPECT_LT(layout.bottom, 480);
    EXPECT_FALSE(layout.positionTicks.values.empty());
    EXPECT_FALSE(layout.widthTicks.values.empty());
}

TEST(LayoutTest, ATimeAxisReadsClockTimesAndAnEmptyAxisNothing)
{
    // One run at 2026-12-18 21:30 UTC: an hour either side, then the margin.
    const double time = 20805 * 86400.0 + 77400;
    Figure timed = readingsAt({{time, 36800}});
    timed.xScale = plot::AxisScale::clock;
    const plot::Layout layout = plot::figureLayout(timed, {});
    // The hour either side makes a span of 7200 s, and 5 % of that is the 360 s beyond: the axis
    // runs from 20:24 to 22:36, which holds five half-hour ticks.
    EXPECT_DOUBLE_EQ(layout.positions.low, time - 3600 - 360);
    EXPECT_DOUBLE_EQ(layout.positions.high, time + 3600 + 360);
    EXPECT_EQ(layout.positionTicks.step, 1800);
    EXPECT_EQ(layout.positionLabels.labels,
              (std::vector<std::string>{"20:30", "21:00", "21:30", "22:00", "22:30"}));
    EXPECT_EQ(layout.positionLabels.offset, "2026-12-18");

    const plot::Layout empty = plot::figureLayout(Figure{}, {});
    EXPECT_TRUE(empty.positionTicks.values.empty());
    EXPECT_TRUE(empty.widthTicks.values.empty());
    EXPECT_TRUE(empty.positionLabels.labels.empty());
}

TEST(LayoutTest, MakesRoomForLongWidthLabels)
{
    const double shortLabels = plot::figureLayout(readingsAt({{0, 1}, {1, 5}}), {}).left;
    const double longLabels = plot::figureLayout(readingsAt({{0, 1000000}, {1, 9000000}}), {}).left;
    EXPECT_GT(longLabels, shortLabels + 30);
    // Many digits over a short span take an offset instead, and short labels.
    const plot::Layout offset = plot::figureLayout(readingsAt({{0, 1000001}, {1, 1000005}}), {});
    EXPECT_EQ(offset.widthLabels.offset, "+1000000");
    // With 1000000 taken out as the offset, the labels only have to show 1 to 5, as in the first
    // figure, so the margin is exactly the same.
    EXPECT_EQ(offset.left, shortLabels);
}

// A best focus far beyond the rest (an extrapolated one) is marked at the edge instead of
// squeezing the readings into a corner; one within a quarter of their span stretches the axis.
TEST(LayoutTest, StretchesNoFurtherThanAQuarterSpanForABestFocus)
{
    Figure figure = readingsAt({{1000, 5}, {1100, 4}, {1400, 3}});
    // This line's band ends at 1480 + 40 = 1520, past the limit of 1400 + 400 / 4 = 1500, so the
    // range stops at 1500 before its margin of 25.
    figure.curves.push_back({"fit", {{1000, 5}, {1400, 3}}, plot::FocusLine{1480, 40, ""}});
    figure.construction.bestFocus = plot::FocusLine{3000, 10, ""};
    const plot::Layout layout = plot::figureLayout(figure, {});
    // 1000 to 1500 with 5 % margins: the band counts up to a quarter span beyond the readings.
    EXPECT_DOUBLE_EQ(layout.positions.low, 975);
    EXPECT_DOUBLE_EQ(layout.positions.high, 1525);
    EXPECT_TRUE(plot::isShown(*figure.curves[0].bestFocus, layout));
    EXPECT_FALSE(plot::isShown(*figure.construction.bestFocus, layout));

    // With nothing else to show, the lines are the axis.
    Figure lines;
    lines.construction.bestFocus = plot::FocusLine{3000, 0, ""};
    EXPECT_TRUE(plot::isShown(*lines.construction.bestFocus, plot::figureLayout(lines, {})));
}

// Gives the message of the refusal, or "(no error)" when the layout succeeds, so that a failed
// comparison shows which of the two happened.
std::string layoutError(const Figure &figure)
{
    try {
        plot::figureLayout(figure, {});
    } catch (const plot::Error &error) {
        return error.message();
    }
    return "(no error)";
}

TEST(LayoutTest, RefusesValuesItCannotDraw)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const std::string notFinite = "the figure has a value that is not a finite number";
    EXPECT_EQ(layoutError(readingsAt({{1000, infinity}})), notFinite);
    EXPECT_EQ(layoutError(readingsAt({{std::nan(""), 1}})), notFinite);
    Figure badError = readingsAt({{1000, 1}});
    badError.readings[0].error = std::nan("");
    EXPECT_EQ(layoutError(badError), notFinite);
    Figure badCurve;
    badCurve.curves.push_back({"fit", {{1, 1}}, plot::FocusLine{1, infinity, ""}});
    EXPECT_EQ(layoutError(badCurve), notFinite);
    // Both widths are finite, but their difference, 2e308, is beyond the largest double (about
    // 1.8e308), so the span is refused with a message of its own.
    EXPECT_EQ(layoutError(readingsAt({{1000, -1e308}, {1100, 1e308}})),
              "the figure's values span too wide a range to draw");
}

} // namespace
