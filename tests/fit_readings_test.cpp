// Readings kept as columns give back every reading as it was put in: its error only where it
// had one, and its line however the lines run (gaps for comments, readings of no line, lines
// that go back).

#include "fit/readings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <vector>

static_assert(std::random_access_iterator<fit::Readings::const_iterator>);

namespace {

using fit::Reading;

void expectSame(const std::vector<Reading> &given)
{
    const fit::Readings readings(given);
    ASSERT_EQ(readings.size(), given.size());
    std::size_t i = 0;
    for (const Reading &reading : readings) {
        SCOPED_TRACE(i);
        EXPECT_EQ(reading.position, given[i].position);
        EXPECT_EQ(reading.width, given[i].width);
        EXPECT_EQ(reading.error, given[i].error);
        EXPECT_EQ(reading.line, given[i].line);
        ++i;
    }
}

TEST(FitReadings, GiveBackEachReadingAsItWasPutIn)
{
    const std::optional<double> none;
    // One a line from the top, after a header, with gaps, without lines, lines going back,
    // errors on none, on all and on some (the first one late), a zero error.
    expectSame({{1, 2, none, 1}, {2, 3, none, 2}, {3, 4, none, 3}});
    expectSame({{1, 2, 0.1, 2}, {2, 3, 0.2, 3}, {3, 4, 0.3, 7}, {4, 5, 0.4, 8}});
    expectSame({{1, 2, none, 0}, {2, 3, none, 0}, {3, 4, none, 0}});
    expectSame({{1, 2, none, 0}, {2, 3, none, 5}, {3, 4, none, 0}, {4, 5, none, 1}});
    expectSame({{1, 2, none, 9}, {2, 3, none, 4}, {3, 4, none, 5}, {4, 5, none, 5}});
    expectSame({{1, 2, none, 1}, {2, 3, none, 2}, {3, 4, 0.0, 3}, {4, 5, none, 4}, {5, 6, 2.5, 6}});
}

TEST(FitReadings, KeepTheirColumnsSideBySide)
{
    fit::Readings readings{{10, 2, std::nullopt, 3}, {20, 1, std::nullopt, 4}};
    EXPECT_FALSE(readings.hasErrors());
    readings.push_back({30, 2.5, 0.5, 5});
    EXPECT_TRUE(readings.hasErrors());
    EXPECT_EQ(readings.positions(), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(readings.widths(), (std::vector<double>{2, 1, 2.5}));
    EXPECT_EQ(readings.error(0), std::nullopt);
    EXPECT_EQ(readings.error(2), 0.5);
    EXPECT_EQ(readings.back().line, 5u);
}

} // namespace
