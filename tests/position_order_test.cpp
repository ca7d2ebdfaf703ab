// The order a run is sorted in, against std::stable_sort of the indices by position, on the
// shapes that take the radix sort down each of its paths: few readings, ties, keys far apart.

#include "fit/position_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

// One shape of input. The test calls position for i from 0 to count - 1 in order, so a case may
// use the index, the generator or both.
struct OrderCase {
    const char *name;
    std::size_t count;
    /// Position i of `count`, from a seeded generator.
    std::function<double(std::size_t i, std::mt19937_64 &random)> position;
};

double uniform(std::mt19937_64 &random, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(random);
}

class PositionOrderTest : public testing::TestWithParam<OrderCase> {};

// The expected order is computed from the same drawn positions, so the test does not depend on
// which numbers the library's distribution yields, and the fixed seed makes a failure repeat.
// Stability makes the answer unique: tied positions must keep their indices rising.
TEST_P(PositionOrderTest, IsTheStableOrderOfThePositions)
{
    const OrderCase &row = GetParam();
    std::mt19937_64 random(7);
    std::vector<double> positions(row.count);
    for (std::size_t i = 0; i < row.count; ++i)
        positions[i] = row.position(i, random);
    std::vector<std::uint32_t> expected(row.count);
    std::iota(expected.begin(), expected.end(), 0);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return positions[a] < positions[b]; });

    const std::vector<std::uint32_t> order = fit::positionOrder(positions);

    // The sizes must agree first, since mismatch walks expected for the length of order. The
    // message below dereferences both iterators, which works because gtest evaluates it only when
    // the check fails, when a differing place exists.
    ASSERT_EQ(order.size(), expected.size());
    const auto differ = std::mismatch(order.begin(), order.end(), expected.begin());
    EXPECT_TRUE(differ.first == order.end())
        << "place " << differ.first - order.begin() << " holds index " << *differ.first
        << " (position " << positions[*differ.first] << "), not " << *differ.second << " (position "
        << positions[*differ.second] << ")";
}

// Ties come in different densities. Tenths between 36000 and 39500 allow about 35,000 values for
// 200,000 readings, while in ManyTiesAndAFewApart every thousandth position is drawn, which leaves
// 100 drawn ones among 99,900 equal to 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PositionOrderTest,
    testing::Values(
        OrderCase{"NoPositions", 0, [](std::size_t, auto &) { return 0.0; }},
        OrderCase{"OnePosition", 1, [](std::size_t, auto &) { return 5.0; }},
        OrderCase{"TwoFallingPositions", 2,
                  [](std::size_t i, auto &) { return 2.0 - static_cast<double>(i); }},
        OrderCase{"ThreeHundredShuffled", 300, [](auto, auto &r) { return uniform(r, 0, 1); }},
        OrderCase{"ShuffledFocuserSteps", 200'000,
                  [](auto, auto &r) { return std::round(uniform(r, 36000, 39500) * 10) / 10; }},
        OrderCase{"DistinctShuffled", 200'000,
                  [](auto, auto &r) { return uniform(r, 36000, 39500); }},
        OrderCase{"Falling", 100'000,
                  [](std::size_t i, auto &) { return -0.5 * static_cast<double>(i); }},
        OrderCase{"AllAtOnePosition", 100'000, [](auto, auto &) { return 37750.0; }},
        OrderCase{"TwentyOneStepsOfManyReadings", 100'000,
                  [](auto, auto &r) { return 36000.0 + 150 * static_cast<double>(r() % 21); }},
        OrderCase{"ManyTiesAndAFewApart", 100'000,
                  [](std::size_t i, auto &r) { return i % 1000 ? 1.0 : uniform(r, 0, 2); }},
        OrderCase{"ZerosOfBothSignsAmongNegatives", 10'000,
                  [](auto, auto &r) {
                      const auto pick = r() % 4;
                      // The two zeros compare equal although their sign bits differ, so they form
                      // one tie in index order; a key made from the bits has to treat them alike.
                      return pick == 0 ? -0.0 : pick == 1 ? 0.0 : -uniform(r, 0, 1e-300);
                  }},
        OrderCase{"WholeStepsOfBothSigns", 100'000,
                  [](auto, auto &r) { return static_cast<double>(r() % 3001) - 1500; }},
        OrderCase{"TwoClustersFarApart", 100'000,
                  [](auto, auto &r) { return (r() & 1 ? 1e12 : -1e-3) + uniform(r, 0, 1); }},
        // Each cluster inside the last, so that buckets are scattered again several times.
        OrderCase{"NestedClusters", 100'000,
                  [](std::size_t i, auto &r) {
                      // The six clusters start at 1, 2^-12, 2^-24 and so on down to 2^-60, and
                      // each spans a factor of two.
                      return std::ldexp(1.0, -12 * static_cast<int>(i % 6)) * uniform(r, 1, 2);
                  }},
        OrderCase{"EveryExponent", 100'000,
                  [](auto, auto &r) {
                      return (r() & 1 ? -1 : 1) * std::pow(10.0, uniform(r, -300, 300));
                  }},
        OrderCase{"HugestAndTiniest", 10'000,
                  [](std::size_t i, auto &) {
                      // The six values repeat in turn, so each occurs over 1,600 times and ties
                      // are tested at both ends of the double range.
                      const double values[] = {1.7e308, -1.7e308, 4.9e-324, -4.9e-324, 0.0, 1.0};
                      return values[i % 6];
                  }}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
