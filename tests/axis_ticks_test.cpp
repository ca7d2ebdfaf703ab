/*
 * Checks where axis ticks are put and what is written at them, in three tables of rows: plain
 * numbers, numbers with many digits over a short span, and clock times. A row's ends and greatest
 * tick count go to roundTicks or clockTicks, and the Ticks that come back are passed unchanged to
 * the label functions, so a wrong step tends to fail the label checks too. The rows share no state
 * and may run alone or in any order.
 */
#include "plot/draw/axis_ticks.h"
#include "plot/draw/clock_ticks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace {

using plot::roundTicks;
using plot::tickLabels;

struct TicksCase {
    // Becomes the test's name through the lambda at the end of the table, so GoogleTest needs it
    // non-empty, unique within the table and made of ASCII letters and digits.
    const char *name;
    double low, high;
    // An inclusive limit: from 37745.3 to 37756.1 with at most 6, step 1 would give 11 ticks, and
    // step 2 is taken because it gives exactly 6.
    int maxCount;
    double step;
    std::vector<double> values;
    // One text for each value. In plain notation they share the decimals of the step, so step 0.05
    // turns 0.1 into "0.10" and step 0.2 turns 0 into "0.0".
    std::vector<std::string> labels;
};

// A failing row is shown by its name, not by its bytes.
void PrintTo(const TicksCase &row, std::ostream *out)
{
    *out << row.name;
}

class RoundTicksTest : public testing::TestWithParam<TicksCase> {};

TEST_P(RoundTicksTest, TakesTheSmallestRoundStepThatFits)
{
    const TicksCase &c = GetParam();
    const plot::Ticks ticks = roundTicks(c.low, c.high, c.maxCount);
    EXPECT_EQ(ticks.step, c.step);
    // Exact equality: each tick is the double nearest to its decimal.
    EXPECT_EQ(ticks.values, c.values);
    // -0 compares equal to 0, so the comparison of the vectors above cannot tell them apart; the
    // sign bit can.
    for (const double value : ticks.values)
        EXPECT_FALSE(value == 0 && std::signbit(value)) << "a tick at -0";
    EXPECT_EQ(tickLabels(ticks), c.labels);
}

// The steps expected are 1, 2 or 5 times a power of ten. For 1000 to 1400 with one tick at most,
// 200 would give 1000, 1200 and 1400, so 500 is taken and leaves 1000 alone.
INSTANTIATE_TEST_SUITE_P(
    Table, RoundTicksTest,
    testing::Values(
        TicksCase{
            "Widths0To5", -0.25, 5.25, 8, 1, {0, 1, 2, 3, 4, 5}, {"0", "1", "2", "3", "4", "5"}},
        // Step 50 would give 11 ticks.
        TicksCase{"Positions975To1525",
                  975,
                  1525,
                  8,
                  100,
                  {1000, 1100, 1200, 1300, 1400, 1500},
                  {"1000", "1100", "1200", "1300", "1400", "1500"}},
        TicksCase{"StepOfTwo",
                  37745.3,
                  37756.1,
                  6,
                  2,
                  {37746, 37748, 37750, 37752, 37754, 37756},
                  {"37746", "37748", "37750", "37752", "37754", "37756"}},
        TicksCase{"StepOfFiveHundred",
                  -100,
                  3050,
                  8,
                  500,
                  {0, 500, 1000, 1500, 2000, 2500, 3000},
                  {"0", "500", "1000", "1500", "2000", "2500", "3000"}},
        TicksCase{"NegativePositions",
                  -1025,
                  -475,
                  6,
                  100,
                  {-1000, -900, -800, -700, -600, -500},
                  {"-1000", "-900", "-800", "-700", "-600", "-500"}},
        // 3 × 0.05 would be 0.15000000000000002.
        TicksCase{"FractionalStepIsExact",
                  0.1,
                  0.35,
                  6,
                  0.05,
                  {0.1, 0.15, 0.2, 0.25, 0.3, 0.35},
                  {"0.10", "0.15", "0.20", "0.25", "0.30", "0.35"}},
        TicksCase{"AcrossZeroWithDecimals",
                  -0.2,
                  0.7,
                  5,
                  0.2,
                  {-0.2, 0, 0.2, 0.4, 0.6},
                  {"-0.2", "0.0", "0.2", "0.4", "0.6"}},
        // ceil(-0.5) is -0: the one tick must still be +0.
        TicksCase{"OnlyZeroFits", -0.5, 0.5, 2, 1, {0}, {"0"}},
        TicksCase{"OneTickAtMost", 1000, 1400, 1, 500, {1000}, {"1000"}},
        TicksCase{"TinyStep",
                  2.5e-8,
                  6.5e-8,
                  5,
                  1e-8,
                  {3e-8, 4e-8, 5e-8, 6e-8},
                  {"3e-08", "4e-08", "5e-08", "6e-08"}},
        TicksCase{"HugeValues",
                  0,
                  1e300,
                  6,
                  2e299,
                  {0, 2e299, 4e299, 6e299, 8e299, 1e300},
                  {"0", "2.0e+299", "4.0e+299", "6.0e+299", "8.0e+299", "1.0e+300"}},
        TicksCase{"TenBillion",
                  -1e10,
                  2.5e10,
                  4,
                  1e10,
                  {-1e10, 0, 1e10, 2e10},
                  {"-1e+10", "0", "1e+10", "2e+10"}}),
    [](const auto &row) { return std::string(row.param.name); });

struct OffsetCase {
    const char *name;
    double low, high;
    int maxCount;
    // Empty when the labels are complete values; otherwise the signed amount to add to each label:
    // "+99999.9" and "0.095" make the tick 99999.995.
    std::string offset;
    std::vector<std::string> labels;
    std::string beyondEnd; // valueText of a value beyond the high end
    // Lies past the last tick, so no label exists for it. With step 0.002 the text expected has
    // four decimals, one more than the step, so 100000.01234 gives "100000.0123"; with step 100 it
    // is a whole number, "38012".
    double beyond;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its row
// type.
void PrintTo(const OffsetCase &row, std::ostream *out)
{
    *out << row.name;
}

class AxisLabelsTest : public testing::TestWithParam<OffsetCase> {};

TEST_P(AxisLabelsTest, TakeAnOffsetForManyDigitsOverAShortSpan)
{
    const OffsetCase &c = GetParam();
    const plot::Ticks ticks = roundTicks(c.low, c.high, c.maxCount);
    const plot::AxisLabels labels = plot::axisLabels(ticks);
    EXPECT_EQ(labels.offset, c.offset);
    EXPECT_EQ(labels.labels, c.labels);
    EXPECT_EQ(plot::valueText(c.beyond, ticks), c.beyondEnd);
}

// In the Negative row the offset lies below the first tick too: -100000.1 + 0.090 is -100000.010,
// and 0.100 reaches -100000. An offset of -100000 would call for negative labels.
INSTANTIATE_TEST_SUITE_P(
    Table, AxisLabelsTest,
    testing::Values(
        // Six significant digits still go at the ticks.
        OffsetCase{"FocuserPositions",
                   37580,
                   37920,
                   6,
                   "",
                   {"37600", "37700", "37800", "37900"},
                   "38012",
                   38012.36},
        OffsetCase{"TenToTheFifthOverAHundredth",
                   99999.9995,
                   100000.0105,
                   6,
                   "+100000",
                   {"0.000", "0.002", "0.004", "0.006", "0.008", "0.010"},
                   "100000.0123",
                   100000.01234},
        // The offset is never above the first tick, so the labels stay positive.
        OffsetCase{"AcrossAPowerOfTen",
                   99999.9935,
                   100000.0065,
                   6,
                   "+99999.9",
                   {"0.095", "0.100", "0.105"},
                   "100000.0070",
                   100000.007},
        OffsetCase{"Negative",
                   -100000.0105,
                   -99999.9995,
                   6,
                   "-100000.1",
                   {"0.090", "0.092", "0.094", "0.096", "0.098", "0.100"},
                   "-99999.9990",
                   -99999.999},
        OffsetCase{"Large",
                   1e12 + 1,
                   1e12 + 9,
                   4,
                   "+1e+12",
                   {"2", "4", "6", "8"},
                   "1000000000012.0",
                   1e12 + 12}),
    [](const auto &row) { return std::string(row.param.name); });

// A time axis: round clock steps, the times of day at the ticks, their date at the end.
struct ClockCase {
    const char *name;
    double from, to; ///< seconds from the midnight that starts 2026-12-18
    int maxCount;
    double step;
    // The step decides the form: hours and minutes for 1800 or 7200 seconds, seconds as well for
    // 10, and whole dates for steps of days.
    std::vector<std::string> labels;
    // One date when the ticks stay within a day, the first and last dates when they pass midnight,
    // and empty when the labels are dates themselves.
    std::string date;
};

void PrintTo(const ClockCase &row, std::ostream *out)
{
    *out << row.name;
}

class ClockTicksTest : public testing::TestWithParam<ClockCase> {};

TEST_P(ClockTicksTest, FallOnRoundClockTimes)
{
    const ClockCase &c = GetParam();
    // The seconds from 1970-01-01 to that midnight, 1797552000, with no time zone added; a double
    // holds whole seconds of this size exactly.
    const double midnight = 20805 * 86400.0;
    const plot::Ticks ticks = plot::clockTicks(midnight + c.from, midnight + c.to, c.maxCount);
    EXPECT_EQ(ticks.step, c.step);
    const plot::AxisLabels labels = plot::clockLabels(ticks);
    EXPECT_EQ(labels.labels, c.labels);
    EXPECT_EQ(labels.offset, c.date);
}

// Steps of several days fall on multiples counted from 1970, not from the low end. In the Weeks
// row, days 20805 to 20865 hold the multiples of 20 at 20820, 20840 and 20860, and 20820 is
// 2027-01-02; a step of 10 would give six ticks, one above the limit.
INSTANTIATE_TEST_SUITE_P(
    Table, ClockTicksTest,
    testing::Values(
        // 20:50 to 23:40: half-hourly ticks, since hourly would be fewer than the room allows.
        ClockCase{"AnEvening",
                  75000,
                  85200,
                  7,
                  1800,
                  {"21:00", "21:30", "22:00", "22:30", "23:00", "23:30"},
                  "2026-12-18"},
        // 20:00 to 02:00: seven hourly ticks are too many for six.
        ClockCase{"PastMidnight",
                  72000,
                  86400 + 7200,
                  6,
                  7200,
                  {"20:00", "22:00", "00:00", "02:00"},
                  "2026-12-18 – 2026-12-19"},
        ClockCase{"Seconds",
                  75600,
                  75640,
                  5,
                  10,
                  {"21:00:00", "21:00:10", "21:00:20", "21:00:30", "21:00:40"},
                  "2026-12-18"},
        // Days are counted from 1970-01-01, 2026-12-18 being its 20805th.
        ClockCase{"Days",
                  -86400,
                  5 * 86400,
                  4,
                  2 * 86400,
                  {"2026-12-17", "2026-12-19", "2026-12-21", "2026-12-23"},
                  ""},
        ClockCase{
            "Weeks", 0, 60 * 86400, 5, 20 * 86400, {"2027-01-02", "2027-01-22", "2027-02-11"}, ""}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
