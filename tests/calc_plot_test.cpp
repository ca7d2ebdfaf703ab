#include "calc_plot.h"

#include "focus/focus_estimate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

struct ConstructionCase {
    const char *name;
    focus::TFocusReadings readings;
    double lowSideZero, highSideZero; // where the lines through readings 1 and 3 end
    std::string lowLabel, highLabel, focusLabel, uncertaintyLabel, title;
};

// A failing row is shown by its name, not by its bytes.
void PrintTo(const ConstructionCase &row, std::ostream *out)
{
    *out << row.name;
}

class CalculationFigureTest : public testing::TestWithParam<ConstructionCase> {};

TEST_P(CalculationFigureTest, DrawsTheLinesOfTheModel)
{
    const ConstructionCase &c = GetParam();
    const focus::TFocusReadings &r = c.readings;
    const focus::TFocusEstimate estimate = focus::EstimateFocus(r);
    const plot::Figure figure = cli::calculationFigure(r, estimate);

    EXPECT_EQ(figure.title, c.title);
    EXPECT_EQ(figure.xLabel, "Distance");
    EXPECT_EQ(figure.yLabel, "FWHM");
    ASSERT_EQ(figure.readings.size(), 3u);
    EXPECT_EQ(figure.readings[1].position, r.P2);
    EXPECT_EQ(figure.readings[1].width, r.F2);
    EXPECT_EQ(figure.readings[2].label, "3");
    EXPECT_TRUE(figure.curves.empty());

    const plot::Construction &construction = figure.construction;
    ASSERT_EQ(construction.segments.size(), 2u);
    const plot::Segment &fromFirst = construction.segments[0],
                        &fromThird = construction.segments[1];
    EXPECT_EQ(fromFirst.from.position, r.P1);
    EXPECT_EQ(fromFirst.from.width, r.F1);
    EXPECT_EQ(fromFirst.to.position, c.lowSideZero);
    EXPECT_EQ(fromFirst.to.width, 0);
    EXPECT_EQ(fromThird.from.position, r.P3);
    EXPECT_EQ(fromThird.from.width, r.F3);
    EXPECT_EQ(fromThird.to.position, c.highSideZero);
    EXPECT_EQ(fromThird.to.width, 0);

    ASSERT_EQ(construction.points.size(), 2u);
    EXPECT_EQ(construction.points[0].at.position, c.lowSideZero);
    EXPECT_EQ(construction.points[0].label, c.lowLabel);
    EXPECT_EQ(construction.points[1].at.position, c.highSideZero);
    EXPECT_EQ(construction.points[1].label, c.highLabel);

    ASSERT_EQ(construction.intervals.size(), 1u);
    EXPECT_EQ(construction.intervals[0].from, std::min(c.lowSideZero, c.highSideZero));
    EXPECT_EQ(construction.intervals[0].to, std::max(c.lowSideZero, c.highSideZero));
    EXPECT_EQ(construction.intervals[0].width, 0);
    EXPECT_EQ(construction.intervals[0].label, c.uncertaintyLabel);

    ASSERT_TRUE(construction.bestFocus);
    EXPECT_EQ(construction.bestFocus->position, estimate.BestFocus);
    EXPECT_EQ(construction.bestFocus->sigma, 0);
    EXPECT_EQ(construction.bestFocus->label, c.focusLabel);
}

INSTANTIATE_TEST_SUITE_P(
    Table, CalculationFigureTest,
    testing::Values(ConstructionCase{"WorkedExample",
                                     {1000, 1100, 1400, 5, 4, 3},
                                     1500,
                                     1100,
                                     "1500",
                                     "1100",
                                     "best focus 1300",
                                     "uncertainty 400",
                                     "Best focus 1300, uncertainty 400"},
                    // Readings above focus first: the lines cross far from the readings.
                    ConstructionCase{"WrongSide",
                                     {1400, 1100, 1000, 5, 4, 3},
                                     2900,
                                     100,
                                     "2900",
                                     "100",
                                     "best focus 1500",
                                     "uncertainty 2800",
                                     "Best focus 1500, uncertainty 2800"},
                    ConstructionCase{"ShownValuesTruncated",
                                     {1000, 1100, 1401, 5, 4, 3},
                                     1500,
                                     1101,
                                     "1500",
                                     "1101",
                                     "best focus 1300",
                                     "uncertainty 399",
                                     "Best focus 1300, uncertainty 399"},
                    ConstructionCase{"NegativePositions",
                                     {-1001, -901, -600, 5, 4, 3},
                                     -501,
                                     -900,
                                     "-501",
                                     "-900",
                                     "best focus -700",
                                     "uncertainty 399",
                                     "Best focus -700, uncertainty 399"},
                    ConstructionCase{"CrossingToATenth",
                                     {1000, 1001, 1500, 3, 0, 1.5},
                                     1001,
                                     1499.5,
                                     "1001",
                                     "1499.5",
                                     "best focus 1250",
                                     "uncertainty 498",
                                     "Best focus 1250, uncertainty 498"}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
