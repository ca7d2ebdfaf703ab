// The fitted curves evaluated as they were fitted, in the run's scaled positions: exact on
// noise-free runs however far from zero the focuser works.

#include "fit/model.h"
#include "fit/run.h"
#include "fit/scaled_curve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of the table. The width function both makes the readings and is what the fitted curve is
// compared with, so it must be a shape the row's model can take exactly.
struct CurveCase {
    const char *name;
    fit::Model model;
    // The last position is first + 20 * step: with far and span / 20 the run goes from 100000 to
    // 100000.01 in steps of 0.0005.
    double first, step; // 21 positions
    std::function<double(double)> width;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CurveCase. It makes a failing row print its name instead of the bytes of the struct.
void PrintTo(const CurveCase &row, std::ostream *out)
{
    *out << row.name;
}

class ScaledCurveTest : public testing::TestWithParam<CurveCase> {};

TEST_P(ScaledCurveTest, GoesThroughNoiseFreeReadings)
{
    const CurveCase &c = GetParam();
    std::vector<fit::Reading> readings;
    for (int i = 0; i < 21; ++i) {
        const double position = c.first + c.step * i;
        readings.push_back({position, c.width(position), std::nullopt, 0});
    }
    const fit::Run run(readings);
    const fit::Fit fit = fit::fitModel(c.model, run);
    double worst = 0;
    for (const fit::Reading &reading : run.readings())
        worst =
            std::max(worst, std::abs(fit::scaledWidthAt(fit, reading.position) - reading.width));
    EXPECT_LT(worst, 1e-6);
}

// A span of 0.01 at 10^5: a parabola's p0 in position units is about 6·10^14 there.
constexpr double far = 1e5, span = 0.01, centre = far + span / 2;

double v(double x)
{
    // Both arms have the same slope. At either end, 0.005 from the centre, the width is 2 + 400 *
    // 0.005 = 4.
    return 2 + 400 * std::abs(x - centre);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScaledCurveTest,
    testing::Values(CurveCase{"ParabolaFarFromZero", fit::Model::parabola, far, span / 20,
                              [](double x) { return 2 + 6e4 * (x - centre) * (x - centre); }},
                    CurveCase{"HyperbolaFarFromZero", fit::Model::hyperbola, far, span / 20,
                              [](double x) { return 2 * std::hypot(1, (x - centre) / 0.002); }},
                    CurveCase{"VFarFromZero", fit::Model::v, far, span / 20, v},
                    CurveCase{"TrendFarFromZero", fit::Model::trend, far, span / 20,
                              [](double x) {
                                  // Unlike v, the arms differ in slope: the widths at the ends are
                                  // 2 + 300 * 0.005 = 3.5 and 2 + 500 * 0.005 = 4.5.
                                  return x < centre ? 2 + 300 * (centre - x)
                                                    : 2 + 500 * (x - centre);
                              }},
                    CurveCase{"ParabolaNearZero", fit::Model::parabola, -10, 1,
                              [](double x) { return 3 + 0.1 * x * x; }}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
