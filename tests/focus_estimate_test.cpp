/*
 * Checks EstimateFocus, which turns three positions and three widths into two zero-width crossings
 * and a best focus between them. One table compares whole estimates with exact values, another
 * expects an error of a given kind and message, and plain tests cover rounding and the ends of the
 * int range. The expected numbers follow from slope = |(P2 - P1) / (F1 - F2)|, high side zero = P3
 * - F3 * slope and low side zero = P1 + F1 * slope; best focus is their mean and the uncertainty
 * their distance.
 */
#include "focus_error_assertions.h"

#include "focus/errors.h"
#include "focus/focus_estimate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using focus::EstimateFocus;
using focus::TFocusEstimate;
using focus::TFocusReadings;

// The readings list the three positions first, then the three widths. bestFocusShown is the mean
// cut toward zero, so 1300.5 is expected as 1300 and -700.5 as -700.
struct WorkedExample {
    const char *name;
    TFocusReadings readings;
    double slope, highSideZero, lowSideZero, bestFocus;
    int bestFocusShown, uncertaintyShown;
};

// Rows print as their name, not as the bytes of their fields.
void PrintTo(const WorkedExample &row, std::ostream *os)
{
    *os << row.name;
}

class WorkedExampleTest : public testing::TestWithParam<WorkedExample> {};

TEST_P(WorkedExampleTest, GivesExactlyTheKnownValues)
{
    const WorkedExample &c = GetParam();
    const TFocusEstimate e = EstimateFocus(c.readings);
    // The doubles are compared for equality, with no tolerance, so a change in the last bit fails
    // the row.
    EXPECT_EQ(e.Slope, c.slope);
    EXPECT_EQ(e.HighSideZero, c.highSideZero);
    EXPECT_EQ(e.LowSideZero, c.lowSideZero);
    EXPECT_EQ(e.BestFocus, c.bestFocus);
    EXPECT_EQ(e.BestFocusShown, c.bestFocusShown);
    EXPECT_EQ(e.UncertaintyShown, c.uncertaintyShown);
}

// In Symmetric the slope is |100 / 1| = 100, the zeros are 1400 - 3 * 100 = 1100 and 1000 + 5 *
// 100 = 1500, their mean is 1300 and their distance 400. FirstWidthSmaller divides by -1 and still
// has slope 100. Row names become part of the test names, so they must be unique and free of
// spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, WorkedExampleTest,
    testing::Values(
        WorkedExample{"Symmetric", {1000, 1100, 1400, 5, 4, 3}, 100, 1100, 1500, 1300, 1300, 400},
        WorkedExample{
            "HalfTruncated", {1000, 1100, 1401, 5, 4, 3}, 100, 1101, 1500, 1300.5, 1300, 399},
        WorkedExample{
            "FractionalWidths", {1000, 1100, 1450, 2.5, 2, 1.5}, 200, 1150, 1500, 1325, 1325, 350},
        WorkedExample{
            "FirstWidthSmaller", {1000, 1100, 1400, 4, 5, 3}, 100, 1100, 1400, 1250, 1250, 300},
        WorkedExample{"NegativeHalfTruncatesTowardZero",
                      {-1001, -901, -600, 5, 4, 3},
                      100,
                      -900,
                      -501,
                      -700.5,
                      -700,
                      399},
        WorkedExample{
            "EqualFirstPositionsGiveZeroSlope", {10, 10, 20, 3, 2, 1}, 0, 20, 10, 15, 15, 10},
        // Widths are used as they come, sign included.
        WorkedExample{
            "NegativeWidths", {1000, 1100, 1400, -5, -4, 3}, 100, 1100, 500, 800, 800, 600},
        WorkedExample{"MinusHalfShowsZero", {-1, 0, 0, 1, 0, 1}, 1, -1, 0, -0.5, 0, 1}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(EstimateFocusTest, PositionsAtTheEndsOfTheirRangeDoNotWrap)
{
    // P2 - P1 = 4294967294 exactly; with F1 - F2 = 1 that is the slope.
    const TFocusEstimate e = EstimateFocus({-2147483647, 2147483647, 0, 1, 0, 0});
    // The difference does not fit in an int. With P3 and F3 zero the mean is 1073741823.5 and the
    // distance 2147483647, so both results stay in range and no range error gets in the way of the
    // slope.
    EXPECT_EQ(e.Slope, 4294967294.0);
    EXPECT_EQ(e.LowSideZero, -2147483647.0 + 4294967294.0);
}

TEST(EstimateFocusTest, QuotientIsRoundedToDoubleBeforeItsSignIsCleared)
{
    // 100 / 3 in extended precision, rounded to double: the same as the double quotient.
    const TFocusEstimate e = EstimateFocus({0, 100, 0, 3, 0, 0});
    EXPECT_EQ(e.Slope, 100.0 / 3.0);
    const TFocusEstimate negative = EstimateFocus({0, -100, 0, 3, 0, 0});
    // Rounding to nearest treats both signs alike, so -100 / 3 without its sign is this very
    // double.
    EXPECT_EQ(negative.Slope, 100.0 / 3.0);
}

struct Failure {
    const char *name;
    TFocusReadings readings;
    std::string kind;
    std::string message;
};

void PrintTo(const Failure &row, std::ostream *os)
{
    *os << row.name;
}

class FailureTest : public testing::TestWithParam<Failure> {};

TEST_P(FailureTest, RaisesTheKindAndMessage)
{
    const Failure &c = GetParam();
    // A returned value fails the row too, as does a focus::Exception with another kind or message.
    EXPECT_FOCUS_ERROR(EstimateFocus(c.readings), c.kind, c.message);
}

constexpr double huge = 1e300;

// HighSideZeroBeyondDoubleRange has a finite slope, 1 / 1e-300 = 1e300, and overflows only in F3 *
// slope. BestFocusBeyond32Bits has slope 1 and zeros at 2147483647 and 2147483649, just 2 apart,
// so the mean alone is out of range.
INSTANTIATE_TEST_SUITE_P(Table, FailureTest,
                         testing::Values(Failure{"EqualWidthsDifferentPositions",
                                                 {1000, 1100, 1400, 4, 4, 3},
                                                 "EZeroDivide",
                                                 "Floating point division by zero"},
                                         Failure{"EqualWidthsEqualPositions",
                                                 {1000, 1000, 1400, 4, 4, 3},
                                                 "EInvalidOp",
                                                 "Invalid floating point operation"},
                                         Failure{"ZeroAndMinusZeroAreEqual",
                                                 {0, 1, 0, 0.0, -0.0, 0},
                                                 "EZeroDivide",
                                                 "Floating point division by zero"},
                                         Failure{"SlopeBeyondDoubleRange",
                                                 {0, 1000, 0, 4.9e-324, 0, 0},
                                                 "EOverflow",
                                                 "Floating point overflow"},
                                         Failure{"HighSideZeroBeyondDoubleRange",
                                                 {0, 1, 0, 1e-300, 0, huge},
                                                 "EOverflow",
                                                 "Floating point overflow"},
                                         // Best focus 2147483648, one past the largest position.
                                         Failure{"BestFocusBeyond32Bits",
                                                 {2147483647, 2147483646, 2147483647, 2, 1, 0},
                                                 "ERangeError",
                                                 "Best focus is out of range"},
                                         // Best focus 0, uncertainty 4294967294.
                                         Failure{"UncertaintyBeyond32Bits",
                                                 {-2147483647, -2147483647, 2147483647, 2, 1, 0},
                                                 "ERangeError",
                                                 "Uncertainty is out of range"}),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(EstimateFocusTest, ResultsAtThe32BitBoundsAreShown)
{
    // Both crossings at -2147483648, a value no position can take but a result can.
    const TFocusEstimate bottom = EstimateFocus({-2147483647, -2147483646, -2147483647, -1, 0, 1});
    // The slope is |1 / -1| = 1, so the low side is -2147483647 + (-1) * 1 and the high side
    // -2147483647 - 1 * 1.
    EXPECT_EQ(bottom.BestFocusShown, -2147483648);
    EXPECT_EQ(bottom.UncertaintyShown, 0);
    const TFocusEstimate widest = EstimateFocus({0, 0, 2147483647, 1, 0, 0});
    // Slope 0 leaves the zeros at 0 and 2147483647; their mean, 1073741823.5, loses its half.
    EXPECT_EQ(widest.BestFocusShown, 1073741823);
    EXPECT_EQ(widest.UncertaintyShown, 2147483647);
}

} // namespace
