// The four models on runs whose answer is known: noise-free curves, the V's vertex, the order of
// readings, weights, warnings, outliers and the best-supported model.

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/number_text.h"
#include "fit/run.h"
#include "simulated_runs.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using fit::Model;
using fit::Reading;

std::vector<Reading> runOf(const std::vector<double> &positions,
                           const std::function<double(double)> &width,
                           const std::vector<double> &errors = {})
{
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        Reading reading{positions[i], width(positions[i]), std::nullopt, i + 1};
        if (!errors.empty())
            reading.error = errors[i];
        readings.push_back(reading);
    }
    return readings;
}

std::vector<double> steps(double first, double step, int count)
{
    std::vector<double> positions;
    for (int i = 0; i < count; ++i)
        positions.push_back(first + step * i);
    return positions;
}

std::vector<Reading> widthsAt(const std::vector<double> &widths)
{
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < widths.size(); ++i)
        readings.push_back({static_cast<double>(i + 1), widths[i], std::nullopt, i + 1});
    return readings;
}

bool hasWarning(const fit::Fit &fit, const std::string &text, std::size_t line)
{
    for (const fit::Note &note : fit.warnings)
        if (note.text == text && note.line == line)
            return true;
    return false;
}

std::string warningsOf(const fit::Fit &fit)
{
    std::string all;
    for (const fit::Note &note : fit.warnings)
        all += "\n  line " + std::to_string(note.line) + ": " + note.text;
    return all;
}

struct NoiseFreeCase {
    const char *name;
    Model model;
    std::vector<Reading> readings;
    std::map<std::string, double> parameters;
    double bestFocus;
};

// A V with its vertex at 37750.5, width 1.5 there and slope 0.01 a side: A = 1.5 + m·F and
// B = m·F - 1.5.
const double vSlope = 0.01, vFocus = 37750.5;
double vWidth(double x)
{
    return 1.5 + vSlope * std::abs(x - vFocus);
}
// Two lines meeting at 1234.5 with width 2 there.
double trendWidth(double x)
{
    return x < 1234.5 ? 2 - 0.012 * (x - 1234.5) : 2 + 0.008 * (x - 1234.5);
}
double hyperbolaWidth(double x)
{
    const double t = (x - 25012.3) / 180;
    return 2.2 * std::sqrt(1 + t * t);
}
// Vertex at 5230.7, width 1.8 there: p1 = -2·p2·v, p0 = 1.8 + p2·v².
const double p2 = 2e-5, parabolaVertex = 5230.7;
double parabolaWidth(double x)
{
    return 1.8 + p2 * (x - parabolaVertex) * (x - parabolaVertex);
}

const std::vector<double> someErrors{0.05, 0.2,  0.1,  0.07, 0.3,  0.04,
                                     0.15, 0.09, 0.12, 0.06, 0.08, 0.25};

std::vector<NoiseFreeCase> noiseFreeCases()
{
    const std::map<std::string, double> vParameters{
        {"A", 1.5 + vSlope * vFocus}, {"B", vSlope * vFocus - 1.5}, {"m", vSlope}};
    const std::map<std::string, double> trendParameters{{"left_intercept", 2 + 0.012 * 1234.5},
                                                        {"left_slope", -0.012},
                                                        {"right_intercept", 2 - 0.008 * 1234.5},
                                                        {"right_slope", 0.008}};
    const std::map<std::string, double> hyperbolaParameters{{"a", 2.2}, {"b", 180}, {"c", 25012.3}};
    const std::map<std::string, double> parabolaParameters{
        {"p0", 1.8 + p2 * parabolaVertex * parabolaVertex},
        {"p1", -2 * p2 * parabolaVertex},
        {"p2", p2}};
    return {
        {"v, 12 readings, 7 falling", Model::v, runOf(steps(37000, 125, 12), vWidth), vParameters,
         vFocus},
        {"v, weighted", Model::v, runOf(steps(37000, 125, 12), vWidth, someErrors), vParameters,
         vFocus},
        {"v, fractional negative positions",
         Model::v,
         runOf(steps(-1.6, 0.25, 11), [](double x) { return 0.3 + 2.5 * std::abs(x + 0.3125); }),
         {{"A", 0.3 - 2.5 * 0.3125}, {"B", -2.5 * 0.3125 - 0.3}, {"m", 2.5}},
         -0.3125},
        {"trend, 11 readings", Model::trend, runOf(steps(1000, 50, 11), trendWidth),
         trendParameters, 1234.5},
        {"trend, weighted", Model::trend, runOf(steps(1000, 50, 11), trendWidth, someErrors),
         trendParameters, 1234.5},
        {"hyperbola, 11 readings", Model::hyperbola, runOf(steps(24500, 100, 11), hyperbolaWidth),
         hyperbolaParameters, 25012.3},
        {"hyperbola, weighted", Model::hyperbola,
         runOf(steps(24500, 100, 11), hyperbolaWidth, someErrors), hyperbolaParameters, 25012.3},
        {"hyperbola, focus near the end", Model::hyperbola,
         runOf(steps(24100, 100, 10), hyperbolaWidth), hyperbolaParameters, 25012.3},
        {"parabola, 10 readings", Model::parabola, runOf(steps(4800, 90, 10), parabolaWidth),
         parabolaParameters, parabolaVertex},
        {"parabola, weighted", Model::parabola,
         runOf(steps(4800, 90, 10), parabolaWidth, someErrors), parabolaParameters, parabolaVertex},
    };
}

bool closeTo(double got, double want)
{
    return std::abs(got - want) <= 1e-9 * std::max(1.0, std::abs(want));
}

TEST(FitModels, NoiseFreeRunsRecoverTheirParameters)
{
    for (const NoiseFreeCase &row : noiseFreeCases()) {
        SCOPED_TRACE(row.name);
        const fit::Run run(row.readings);
        const fit::Fit fit = fit::fitModel(row.model, run);
        EXPECT_EQ(fit.model, row.model);
        EXPECT_EQ(fit.readings, row.readings.size());
        EXPECT_EQ(fit.weighted, row.readings.front().error.has_value());
        EXPECT_PRED2(closeTo, fit.bestFocus, row.bestFocus);
        ASSERT_EQ(fit.parameters.size(), row.parameters.size());
        for (const fit::Parameter &parameter : fit.parameters) {
            SCOPED_TRACE(parameter.name);
            ASSERT_EQ(row.parameters.count(parameter.name), 1u);
            EXPECT_PRED2(closeTo, parameter.value, row.parameters.at(parameter.name));
        }
        EXPECT_NEAR(fit.rSquared, 1, 1e-12);
        const double span = row.readings.back().position - row.readings.front().position;
        EXPECT_LE(fit.sigma, 1e-9 * span);
        for (const Reading &reading : row.readings)
            EXPECT_NEAR(fit::widthAt(fit, reading.position), reading.width, 1e-9);
    }
}

TEST(FitModels, VReportsTheDistanceBetweenItsCrossings)
{
    const fit::Fit fit = fit::fitModel(Model::v, fit::Run(runOf(steps(37000, 125, 12), vWidth)));
    // The falling line reaches zero at A/m, the rising one at B/m.
    ASSERT_TRUE(fit.zeroCrossingDistance);
    EXPECT_NEAR(*fit.zeroCrossingDistance, 2 * 1.5 / vSlope, 1e-6);
    EXPECT_EQ(fit.fallingReadings, 7u);
    EXPECT_NEAR(fit::widthAt(fit, vFocus), 1.5, 1e-9);
}

TEST(FitModels, TheThreeReadingExampleIsAVOfEqualSlopes)
{
    // The worked example 1000 5, 1100 4, 1400 3 continued past focus with the same slope: the
    // v model finds focus at 1300 with crossings 400 apart, as the three-reading calculation.
    const fit::Fit fit =
        fit::fitModel(Model::v, fit::Run(runOf({1000, 1100, 1400, 1500}, [](double x) {
                          return x < 1300 ? 5 - (x - 1000) / 100 : 3 + (x - 1400) / 100;
                      })));
    EXPECT_NEAR(fit.bestFocus, 1300, 1e-9);
    EXPECT_NEAR(*fit.zeroCrossingDistance, 400, 1e-9);
}

TEST(FitModels, AVertexOnAReadingLeavesItOnBothLines)
{
    // The V through every reading has its vertex on the third; the readings below it alone are
    // the falling line's own.
    const fit::Fit fit = fit::fitModel(Model::v, fit::Run(widthsAt({3, 2, 1, 2, 3})));
    EXPECT_EQ(fit.fallingReadings, 2u);
    EXPECT_NEAR(fit.bestFocus, 3, 1e-12);
}

TEST(FitModels, OneReadingBeyondTheVertexIsNotASide)
{
    // Each V passes through every reading, its vertex on the second reading from an end: the
    // one reading beyond it leaves that side free to turn anywhere past it.
    struct Case {
        const char *name;
        Model model;
        std::vector<Reading> readings;
        std::string message;
    };
    const std::vector<Case> cases{
        {"v, one reading above", Model::v, widthsAt({5, 4, 3, 2, 1, 2}),
         "the v fit's vertex has readings at only 1 position above it, up to 6; a side of the V "
         "needs two or more beyond its vertex: focus may lie above the run, take readings above "
         "6"},
        {"trend, one reading below", Model::trend, widthsAt({3, 1, 2, 3, 4, 5}),
         "the trend fit's vertex has readings at only 1 position below it, down to 1; a side of "
         "the V needs two or more beyond its vertex: focus may lie below the run, take readings "
         "below 1"},
        {"v, one position above, read twice",
         Model::v,
         {{1, 4, {}, 1}, {2, 3, {}, 2}, {3, 2, {}, 3}, {4, 1, {}, 4}, {5, 2, {}, 5}, {5, 2, {}, 6}},
         "the v fit's vertex has readings at only 1 position above it, up to 5; a side of the V "
         "needs two or more beyond its vertex: focus may lie above the run, take readings above "
         "5"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        try {
            const fit::Fit fit = fit::fitModel(row.model, fit::Run(row.readings));
            ADD_FAILURE() << "fitted, best focus " << fit.bestFocus;
        } catch (const fit::Error &error) {
            EXPECT_EQ(std::string(error.what()), row.message);
        }
    }
    // Two positions beyond it on each side hold it.
    EXPECT_NEAR(fit::fitModel(Model::v, fit::Run(widthsAt({5, 4, 3, 2, 1, 2, 3}))).bestFocus, 5,
                1e-9);
    EXPECT_NEAR(fit::fitModel(Model::trend, fit::Run(widthsAt({3, 2, 1, 2, 3}))).bestFocus, 3,
                1e-9);
}

TEST(FitModels, BestFocusHeldFromOneSideOnlyIsExtrapolated)
{
    // The hyperbola's focus at 25012.3 with readings every 100 up to `last`, and a parabola's
    // vertex at 5230.7 with readings every 90 up to `last`: it is held once two positions lie
    // beyond it on each side.
    struct Case {
        const char *name;
        Model model;
        std::vector<Reading> readings;
        bool extrapolated;
        std::string beyond; ///< what the warning says after best focus
    };
    const std::vector<Case> cases{
        {"hyperbola, focus past the last", Model::hyperbola,
         runOf(steps(24100, 100, 10), hyperbolaWidth), true,
         " lies outside the run, above its highest position, 25000"},
        {"hyperbola, one reading beyond", Model::hyperbola,
         runOf(steps(24300, 100, 9), hyperbolaWidth), true,
         " has readings at only 1 position above it, up to 25100"},
        {"hyperbola, two readings beyond", Model::hyperbola,
         runOf(steps(24300, 100, 10), hyperbolaWidth), false, ""},
        {"parabola, within a step of the end", Model::parabola,
         runOf(steps(4450, 90, 10), parabolaWidth), true,
         " has readings at only 1 position above it, up to 5260"},
        {"parabola, within a step of the start", Model::parabola,
         runOf(steps(5170, 90, 10), parabolaWidth), true,
         " has readings at only 1 position below it, down to 5170"},
        {"parabola, held", Model::parabola, runOf(steps(4800, 90, 10), parabolaWidth), false, ""},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const fit::Fit fit = fit::fitModel(row.model, fit::Run(row.readings));
        EXPECT_EQ(fit.extrapolated, row.extrapolated);
        const std::string warning = "best focus " + fit::significantText(fit.bestFocus) +
                                    row.beyond + ": the " + std::string(fit::modelName(row.model)) +
                                    " fit extrapolates; take readings past it";
        EXPECT_EQ(hasWarning(fit, warning, 0), row.extrapolated) << warningsOf(fit);
    }
}

TEST(FitModels, VsWhoseSlopesHaveTheWrongSignsAreSkipped)
{
    // Left of 5 the widths fall exactly and the last two are level: the V with its vertex
    // between them has a flat rising line, so the trend model must settle for another.
    const fit::Fit fit = fit::fitModel(Model::trend, fit::Run(widthsAt({4, 3, 2, 1, 5, 5})));
    EXPECT_EQ(fit.fallingReadings, 3u);
    EXPECT_LT(fit.parameters[1].value, 0);
    EXPECT_GT(fit.parameters[3].value, 0);
}

TEST(FitModels, ReadingsAreSortedByPositionWithTiesInFileOrder)
{
    const std::vector<Reading> shuffled{{1300, 2.4, std::nullopt, 1}, {1000, 5, std::nullopt, 2},
                                        {1300, 2.0, std::nullopt, 3}, {1600, 5, std::nullopt, 4},
                                        {1100, 4, std::nullopt, 5},   {1500, 4, std::nullopt, 6}};
    const fit::Run run(shuffled);
    std::vector<std::size_t> lines;
    for (const Reading &reading : run.readings())
        lines.push_back(reading.line);
    EXPECT_EQ(lines, (std::vector<std::size_t>{2, 5, 1, 3, 6, 4}));
}

TEST(FitModels, LongRunsAreSortedByPositionWithTiesInFileOrder)
{
    // Long enough to be sorted digit by digit: positions clustered, repeated, of both signs and
    // zeros of both signs, and a few far from the rest.
    std::mt19937_64 random(19);
    struct Case {
        const char *name;
        std::function<double()> position;
    };
    std::uniform_real_distribution<double> near(36000, 39500);
    std::uniform_int_distribution<int> step(-300, 300);
    std::uniform_int_distribution<int> rare(0, 999);
    const std::vector<Case> cases{
        {"a narrow span, to a tenth", [&] { return std::round(near(random) * 10) / 10; }},
        {"steps of both signs and zeros",
         [&] {
             const int s = step(random);
             return s == 0 ? (rare(random) % 2 ? -0.0 : 0.0) : s * 0.5;
         }},
        {"a few far away",
         [&] {
             const int r = rare(random);
             return r == 0 ? -1e300 : r == 1 ? 1e300 : r == 2 ? 1e-300 : near(random);
         }},
    };
    for (const Case &c : cases) {
        std::vector<Reading> readings;
        for (std::size_t i = 0; i < 30000; ++i)
            readings.push_back({c.position(), 1 + static_cast<double>(i % 7), std::nullopt, i + 1});
        std::vector<Reading> expected = readings;
        std::stable_sort(expected.begin(), expected.end(), [](const Reading &a, const Reading &b) {
            return a.position < b.position;
        });
        const fit::Run run(readings);
        ASSERT_EQ(run.readings().size(), expected.size()) << c.name;
        for (std::size_t i = 0; i < expected.size(); ++i)
            ASSERT_EQ(run.readings()[i].line, expected[i].line) << c.name << ", reading " << i;
    }
}

TEST(FitModels, WidthErrorsWeighTheReadings)
{
    // One reading far off the parabola, but with a large error: weighted, it barely moves the
    // vertex; unweighted, it pulls the vertex away.
    std::vector<Reading> readings = runOf(steps(4800, 90, 10), parabolaWidth);
    readings[7].width += 1.5;
    std::vector<Reading> withErrors = readings;
    for (Reading &reading : withErrors)
        reading.error = 0.05;
    withErrors[7].error = 50;
    const fit::Fit weighted = fit::fitModel(Model::parabola, fit::Run(withErrors));
    const fit::Fit unweighted = fit::fitModel(Model::parabola, fit::Run(readings));
    EXPECT_TRUE(weighted.weighted);
    EXPECT_FALSE(unweighted.weighted);
    EXPECT_NEAR(weighted.bestFocus, parabolaVertex, 0.01);
    EXPECT_GT(std::abs(unweighted.bestFocus - parabolaVertex), 10);
}

TEST(FitModels, OneReadingOutweighingTheRestLeavesRSquaredAtMostOne)
{
    // An error 10¹⁴ times smaller than the others': the weighted mean is that reading's width to
    // within a rounding, which a running sum of squared deviations overshoots into an SST below
    // zero, and R² above 1.
    const std::vector<Reading> readings{{37599, 636, 0.068, 1},
                                        {37751, 2.054, 0.09, 2},
                                        {37900, 2.51, 1e-15, 3},
                                        {38050, 3.623, 0.071, 4}};
    const fit::Run run(readings);
    EXPECT_GT(run.totalSumOfSquares(), 0);
    for (const Model model : fit::allModels()) {
        SCOPED_TRACE(fit::modelName(model));
        try {
            EXPECT_LE(fit::fitModel(model, run).rSquared, 1);
        } catch (const fit::Error &) {
            // A refusal says nothing of R².
        }
    }
}

TEST(FitModels, ErrorsOnOnlySomeReadingsLeaveTheFitUnweighted)
{
    std::vector<Reading> readings = runOf(steps(4800, 90, 10), parabolaWidth);
    readings[2].error = 0.1;
    readings[5].error = 0.0;
    const fit::Fit fit = fit::fitModel(Model::parabola, fit::Run(readings));
    EXPECT_FALSE(fit.weighted);
    EXPECT_TRUE(hasWarning(
        fit, "only 1 of 10 readings have a positive width error; the fit is unweighted", 0))
        << warningsOf(fit);
}

struct WarningCase {
    const char *name;
    Model model;
    std::vector<Reading> readings;
    std::string warning;
    std::size_t line;
};

TEST(FitModels, WarningsNameWhatIsDoubtful)
{
    // A gross outlier on a short run with a little noise, and thirteen on a long one.
    const auto noisy = [](std::size_t count, double step, std::size_t every, double off) {
        std::vector<Reading> readings;
        for (std::size_t i = 0; i < count; ++i) {
            const double x = 4800 + step * static_cast<double>(i);
            const double noise = 0.05 * std::sin(3.7 * static_cast<double>(i) + 1);
            readings.push_back({x, parabolaWidth(x) + noise + (i % every == 5 % every ? off : 0),
                                std::nullopt, i + 1});
        }
        return readings;
    };
    const std::vector<WarningCase> cases{
        {"lowest width first", Model::parabola, widthsAt({1, 1.5, 2.5, 4}),
         "the lowest width is at the lowest position, 1: focus is not bracketed and may lie "
         "below the run",
         1},
        {"lowest width last", Model::parabola, widthsAt({4, 2.5, 1.5, 1}),
         "the lowest width is at the highest position, 4: focus is not bracketed and may lie "
         "above the run",
         4},
        {"two readings falling", Model::v, widthsAt({3, 2, 1.5, 2, 3}),
         "the falling side of the v fit has only 2 readings; three or more on each side make "
         "its lines trustworthy",
         0},
        {"two readings rising", Model::trend, widthsAt({5, 4, 3, 2, 1, 2.5, 5}),
         "the rising side of the trend fit has only 2 readings; three or more on each side "
         "make its lines trustworthy",
         0},
        {"R² below 0.9", Model::parabola, widthsAt({3, 1, 2.5, 1.2, 2.8}),
         "R² is 0.3985, below 0.9: the parabola model does not describe these readings well", 0},
        {"an outlier of nine readings, by its line", Model::parabola, noisy(9, 90, 100, 1.0),
         "the width 2.8377268 at position 5250 lies off the fitted parabola: its deleted "
         "residual is 18.9 standard errors, beyond the 1 % outlier threshold of 6.71 for 9 "
         "readings; check that reading",
         6},
        {"more than ten outliers, in one line", Model::parabola, noisy(2000, 0.45, 160, 3.0),
         "13 readings lie off the fitted parabola, their deleted residuals beyond the 1 % "
         "outlier threshold of 4.58 for 2000 readings: lines 6, 166, 326, 486, 646 and 8 more; "
         "check them",
         0},
        {"best focus past the run", Model::parabola, widthsAt({17, 10, 5, 2}),
         "best focus 5 lies outside the run, above its highest position, 4: the "
         "parabola fit "
         "extrapolates; take readings past it",
         0},
        {"no residual left", Model::parabola, widthsAt({3, 1, 2}),
         "3 readings for the 3 parameters of the parabola model leave no residual: its sigma "
         "is unknown",
         0},
    };
    for (const WarningCase &row : cases) {
        SCOPED_TRACE(row.name);
        const fit::Fit fit = fit::fitModel(row.model, fit::Run(row.readings));
        EXPECT_TRUE(hasWarning(fit, row.warning, row.line)) << warningsOf(fit);
    }
}

/// A hyperbola-like run with noise of its own (a fixed pseudo-random pattern), focus between
/// readings and unequal numbers of readings a side, which every model can fit.
std::vector<Reading> noisyRun(bool weighted)
{
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < 15; ++i) {
        const double x = 24480 + 70.0 * static_cast<double>(i);
        const double noise = 0.06 * std::sin(12.9898 * static_cast<double>(i + 1) * 78.233);
        readings.push_back({x, hyperbolaWidth(x) + noise, std::nullopt, i + 1});
        if (weighted)
            readings.back().error = 0.03 + 0.01 * static_cast<double>(i % 4);
    }
    return readings;
}

struct Transform {
    const char *name;
    std::function<std::vector<Reading>(std::vector<Reading>)> apply;
    double shift;      ///< how far best focus moves
    double widthScale; ///< how the fitted widths scale
};

TEST(FitModels, ShufflingShiftingAndScalingAreSeenThrough)
{
    const double shift = -12345.678, scale = 3.7;
    std::vector<Transform> transforms{
        {"lines shuffled",
         [](std::vector<Reading> readings) {
             // A fixed permutation: every seventh reading, around the run.
             std::vector<Reading> shuffled;
             for (std::size_t i = 0; i < readings.size(); ++i)
                 shuffled.push_back(readings[(7 * i + 3) % readings.size()]);
             return shuffled;
         },
         0, 1},
        {"positions shifted",
         [&](std::vector<Reading> readings) {
             for (Reading &reading : readings)
                 reading.position += shift;
             return readings;
         },
         shift, 1},
    };
    // Widths in another unit, however large or small, fit alike; so do errors in another unit,
    // since only their ratios weigh.
    const auto scaled = [](double widthScale, double errorScale) {
        return [=](std::vector<Reading> readings) {
            for (Reading &reading : readings) {
                reading.width *= widthScale;
                if (reading.error)
                    *reading.error *= widthScale * errorScale;
            }
            return readings;
        };
    };
    for (const double factor : {scale, 1e100, 1e-100})
        transforms.push_back({"widths scaled", scaled(factor, 1), 0, factor});
    for (const double factor : {1e-100, 1e100})
        transforms.push_back({"errors scaled", scaled(1, factor), 0, 1});
    for (const bool weighted : {false, true}) {
        const std::vector<Reading> original = noisyRun(weighted);
        const double span = original.back().position - original.front().position;
        for (const Model model : fit::allModels()) {
            const fit::Fit before = fit::fitModel(model, fit::Run(original));
            for (const Transform &transform : transforms) {
                SCOPED_TRACE(std::string(fit::modelName(model)) + ", " + transform.name + " " +
                             std::to_string(transform.widthScale) + (weighted ? ", weighted" : ""));
                const fit::Fit after = fit::fitModel(model, fit::Run(transform.apply(original)));
                EXPECT_NEAR(after.bestFocus, before.bestFocus + transform.shift, 1e-9 * span);
                EXPECT_NEAR(after.sigma, before.sigma, 1e-7 * before.sigma);
                EXPECT_NEAR(after.rSquared, before.rSquared, 1e-12);
                EXPECT_EQ(after.fallingReadings, before.fallingReadings);
                for (const Reading &reading : original)
                    EXPECT_NEAR(fit::widthAt(after, reading.position + transform.shift),
                                transform.widthScale * fit::widthAt(before, reading.position),
                                1e-9 * transform.widthScale);
            }
        }
    }
}

/// A fit's best focus and R², or why it cannot be made.
std::string outcomeOf(Model model, const std::vector<Reading> &readings)
{
    try {
        const fit::Fit fit = fit::fitModel(model, fit::Run(readings));
        return std::to_string(fit.bestFocus) + " R² " + std::to_string(fit.rSquared);
    } catch (const fit::Error &error) {
        return error.message();
    }
}

TEST(FitModels, ARunThatBarelyDecidesItsFitGetsTheSameAnswerInEveryOrder)
{
    // Readings at three positions that the hyperbola can only just tell apart: summed up in the
    // file's order, the final normal equations would be singular in one order and not in the
    // other, so that one order fits and the reversed one is refused.
    const std::vector<Reading> readings{{2, 1, std::nullopt, 1},
                                        {4, 3, std::nullopt, 2},
                                        {2, 1, std::nullopt, 3},
                                        {8, 3, std::nullopt, 4}};
    std::vector<std::vector<Reading>> orders{readings, {}, {}};
    orders[1].assign(readings.rbegin(), readings.rend());
    orders[2] = {readings[1], readings[3], readings[0], readings[2]};
    for (const Model model : fit::allModels()) {
        SCOPED_TRACE(std::string(fit::modelName(model)));
        for (const std::vector<Reading> &order : orders)
            EXPECT_EQ(outcomeOf(model, order), outcomeOf(model, readings));
    }
}

TEST(FitModels, CleanRunsNameAnOutlierInAboutOnePercent)
{
    // Seeded runs that follow each model with Gaussian noise: the outlier test of each fit
    // fires by chance in about 1 % of the runs, whatever their length.
    std::mt19937_64 random(20261218);
    std::normal_distribution<double> noise(0, 0.05);
    const int runs = 600;
    for (const Model model : fit::allModels()) {
        SCOPED_TRACE(std::string(fit::modelName(model)));
        int named = 0;
        for (int run = 0; run < runs; ++run) {
            std::vector<Reading> readings;
            for (std::size_t i = 0; i < 9; ++i) {
                const double x = 24420 + 70.0 * static_cast<double>(i);
                const double width = model == Model::parabola    ? parabolaWidth(x + 5230.7 - 24700)
                                     : model == Model::hyperbola ? hyperbolaWidth(x)
                                                                 : vWidth(x + vFocus - 24700);
                readings.push_back({x, width + noise(random), std::nullopt, i + 1});
            }
            named += !fit::fitModel(model, fit::Run(readings)).outliers.empty();
        }
        EXPECT_LE(named, runs / 100 * 3) << named << " of " << runs;
    }
    // A long clean run: none, where a threshold of three RMS residuals names hundreds.
    std::vector<Reading> readings;
    for (std::size_t i = 0; i < 100000; ++i) {
        const double x = 4000 + 0.02 * static_cast<double>(i);
        readings.push_back({x, parabolaWidth(x) + noise(random), std::nullopt, i + 1});
    }
    for (const Model model : {Model::parabola, Model::hyperbola}) {
        const fit::Fit fit = fit::fitModel(model, fit::Run(readings));
        EXPECT_TRUE(fit.outliers.empty()) << fit::modelName(model) << warningsOf(fit);
    }
}

TEST(FitModels, ScatterGrowingWithWidthNamesAnOutlierInAboutOnePercent)
{
    // Unweighted runs whose noise is 2 to 5 % of each width, as star widths' is: tested against
    // one scale, the wide wings' readings were named in 4 to 27 % of the runs of 15 and 50
    // readings, and in 36 to 80 % of those of 1000.
    struct Case {
        std::size_t readings;
        int runs;
        int mostNamed;
    };
    for (const Model model : fit::allModels())
        for (const Case &row :
             {Case{9, 400, 12}, Case{15, 400, 12}, Case{50, 200, 6}, Case{1000, 20, 2}}) {
            SCOPED_TRACE(std::string(fit::modelName(model)) + ", " + std::to_string(row.readings) +
                         " readings");
            std::mt19937_64 random(27 + row.readings);
            int named = 0;
            for (int run = 0; run < row.runs; ++run) {
                const simulated::Run drawn =
                    simulated::draw({simulated::Shape::own, model, row.readings,
                                     simulated::Noise::proportional, false},
                                    random);
                named += !fit::fitModel(model, fit::Run(drawn.readings)).outliers.empty();
            }
            EXPECT_LE(named, row.mostNamed) << named << " of " << row.runs;
        }
}

TEST(FitModels, AReadingWhoseRefitIsExactIsNotNamed)
{
    // Without the third reading the other four lie exactly on a V: its deleted residual has no
    // scale to be measured by (it was "inf standard errors"), and says nothing of the reading.
    const fit::Fit fit = fit::fitModel(Model::v, fit::Run(widthsAt({4, 3, 2.5, 3, 4})));
    EXPECT_TRUE(fit.outliers.empty()) << warningsOf(fit);
    for (const fit::Note &note : fit.warnings)
        EXPECT_EQ(note.text.find("inf"), std::string::npos) << note.text;
}

std::vector<std::size_t> linesOf(const std::vector<Reading> &readings)
{
    std::vector<std::size_t> lines;
    for (const Reading &reading : readings)
        lines.push_back(reading.line);
    return lines;
}

TEST(FitModels, OutliersAreLeftOutOnlyWhileEachSideKeepsTwoPositions)
{
    // Nine readings of a parabola with focus near 5500, the first far out on the falling side,
    // and one reading a whole width off.
    const auto run = [](std::size_t off) {
        std::vector<Reading> readings;
        for (std::size_t i = 0; i < 9; ++i) {
            const double x = 4800 + 90.0 * static_cast<double>(i) + (i >= 1 ? 600 : 0);
            const double w = 1.8 + 2e-5 * (x - 5500.7) * (x - 5500.7) +
                             0.02 * std::sin(3.7 * static_cast<double>(i) + 1) + (i == off);
            readings.push_back({x, w, std::nullopt, i + 1});
        }
        return readings;
    };
    struct Case {
        const char *name;
        std::vector<Reading> readings;
        std::vector<std::size_t> rejected, stillOutliers;
    };
    const std::vector<Case> cases{
        {"clean", run(99), {}, {}},
        {"off on the rising side", run(6), {7}, {}},
        // Leaving it out would leave the falling side one position.
        {"off on a falling side of two positions", run(1), {}, {2}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const fit::Fit fit =
            fit::fitModelRejectingOutliers(Model::parabola, fit::Run(row.readings));
        EXPECT_EQ(linesOf(fit.rejected), row.rejected);
        EXPECT_EQ(linesOf(fit.outliers), row.stillOutliers);
        EXPECT_EQ(fit.readings, row.readings.size() - row.rejected.size());
        if (row.rejected.empty())
            EXPECT_EQ(fit.bestFocus,
                      fit::fitModel(Model::parabola, fit::Run(row.readings)).bestFocus);
        else
            EXPECT_NEAR(fit.bestFocus, 5500.7, 1);
    }
}

TEST(FitModels, TheBestSupportedModelIsTheShapeOfTheRun)
{
    // Sides of unequal slopes, with the same noise pattern as the hyperbola's.
    std::vector<Reading> unequal = noisyRun(false);
    for (Reading &reading : unequal)
        reading.width +=
            trendWidth(reading.position - 24970 + 1234.5) - hyperbolaWidth(reading.position);
    const std::vector<std::pair<std::vector<Reading>, Model>> cases{
        {noisyRun(false), Model::hyperbola},
        {noisyRun(true), Model::hyperbola},
        {unequal, Model::trend},
    };
    for (const auto &[readings, shape] : cases) {
        SCOPED_TRACE(std::string(fit::modelName(shape)));
        const fit::Run run(readings);
        std::vector<fit::Fit> fits;
        for (const Model model : fit::allModels())
            fits.push_back(fit::fitModel(model, run));
        const std::optional<fit::Support> best = fit::bestSupported(fits);
        ASSERT_TRUE(best);
        EXPECT_EQ(fits[best->fit].model, shape);
        EXPECT_GT(best->akaikeWeight, 0.9);
        EXPECT_LE(best->akaikeWeight, 1);
    }
    // Too few readings to compare: N must exceed k + 1.
    const fit::Run three(widthsAt({3, 1, 2}));
    const std::vector<fit::Fit> exact{fit::fitModel(Model::parabola, three)};
    EXPECT_FALSE(fit::bestSupported(exact));
}

/// The fit of every model, as the process's processors allow it to be shared among threads.
std::vector<fit::Fit> everyModelOf(const std::vector<Reading> &readings)
{
    std::vector<fit::Fit> fits;
    for (const Model model : fit::allModels())
        fits.push_back(fit::fitModel(model, fit::Run(readings)));
    return fits;
}

// A long run's sums are shared among threads block by block and added in their order, and its
// sort's buckets settled apart: on one processor or many, every figure is the same to the last
// bit, sorted or shuffled, weighted or not.
TEST(FitModels, ALongRunFitsTheSameOnOneProcessorAsOnMany)
{
    cpu_set_t every;
    ASSERT_EQ(sched_getaffinity(0, sizeof every, &every), 0);
    if (CPU_COUNT(&every) < 2)
        GTEST_SKIP() << "one processor: nothing to share";
    std::mt19937_64 random(28);
    std::normal_distribution<double> noise(0, 0.05);
    std::uniform_real_distribution<double> place(24000, 25400), error(0.03, 0.08);
    std::vector<Reading> shuffled, weighted;
    for (std::size_t i = 0; i < 140'000; ++i) {
        const double x = std::round(place(random) * 10) / 10;
        shuffled.push_back({x, hyperbolaWidth(x) + noise(random), std::nullopt, i + 1});
        weighted.push_back({x, shuffled.back().width, error(random), i + 1});
    }
    std::vector<Reading> sorted = shuffled;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Reading &a, const Reading &b) { return a.position < b.position; });

    for (const auto &[name, readings] :
         {std::pair{"shuffled", &shuffled}, std::pair{"sorted", &sorted},
          std::pair{"weighted", &weighted}}) {
        const std::vector<fit::Fit> many = everyModelOf(*readings);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (std::size_t cpu = 0; cpu < static_cast<std::size_t>(CPU_SETSIZE); ++cpu)
            if (CPU_ISSET(cpu, &every)) {
                CPU_SET(cpu, &one);
                break;
            }
        ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
        const std::vector<fit::Fit> alone = everyModelOf(*readings);
        ASSERT_EQ(sched_setaffinity(0, sizeof every, &every), 0);
        for (std::size_t m = 0; m < many.size(); ++m) {
            SCOPED_TRACE(std::string(name) + ", " + std::string(fit::modelName(many[m].model)));
            EXPECT_EQ(many[m].bestFocus, alone[m].bestFocus);
            EXPECT_EQ(many[m].sigma, alone[m].sigma);
            EXPECT_EQ(many[m].sse, alone[m].sse);
            ASSERT_EQ(many[m].parameters.size(), alone[m].parameters.size());
            for (std::size_t k = 0; k < many[m].parameters.size(); ++k)
                EXPECT_EQ(many[m].parameters[k].value, alone[m].parameters[k].value);
            EXPECT_EQ(many[m].outliers.size(), alone[m].outliers.size());
        }
    }
}

TEST(FitModels, AkaikeWeightsAreThoseOfTheCorrectedCriterion)
{
    // Short runs of sides with slopes of their own, where the trend's fourth parameter costs
    // most: the best-supported fit and its weight against AICc computed here, from each fit's
    // own residuals, as N·ln(SSE/N) + 2k + 2k(k + 1)/(N - k - 1).
    std::mt19937_64 random(2027);
    int trendCompeted = 0;
    for (const std::size_t readings : {6u, 7u, 8u, 9u})
        for (int k = 0; k < 40; ++k) {
            SCOPED_TRACE(std::to_string(readings) + " readings, run " + std::to_string(k));
            const simulated::Run drawn =
                simulated::draw({simulated::Shape::own, Model::trend, readings,
                                 simulated::Noise::proportional, k % 2 == 1},
                                random);
            const fit::Run run(drawn.readings);
            std::vector<fit::Fit> fits;
            for (const Model model : fit::allModels())
                try {
                    fits.push_back(fit::fitModel(model, run));
                } catch (const fit::Error &) {
                }
            std::vector<double> aicc;
            for (const fit::Fit &fit : fits) {
                const auto n = static_cast<double>(drawn.readings.size());
                const auto parameters = static_cast<double>(fit.parameters.size());
                double sse = 0;
                for (const Reading &reading : drawn.readings) {
                    const double residual = reading.width - fit::widthAt(fit, reading.position);
                    sse += residual * residual /
                           (reading.error ? *reading.error * *reading.error : 1.0);
                }
                aicc.push_back(n * std::log(sse / n) + 2 * parameters +
                               2 * parameters * (parameters + 1) / (n - parameters - 1));
                if (fit.model == Model::trend && n > parameters + 1)
                    trendCompeted += 1;
            }
            // Only fits with N > k + 1 are compared: every one here but a 6-reading trend's
            // (whose correction divides by 1 and is finite), which the criterion must skip too.
            std::vector<std::size_t> compared;
            for (std::size_t i = 0; i < fits.size(); ++i)
                if (fits[i].readings > fits[i].parameters.size() + 1)
                    compared.push_back(i);
            ASSERT_FALSE(compared.empty());
            std::size_t best = compared.front();
            for (const std::size_t i : compared)
                best = aicc[i] < aicc[best] ? i : best;
            double total = 0;
            for (const std::size_t i : compared)
                total += std::exp(-(aicc[i] - aicc[best]) / 2);
            const std::optional<fit::Support> support = fit::bestSupported(fits);
            ASSERT_TRUE(support);
            EXPECT_EQ(support->fit, best);
            EXPECT_NEAR(support->akaikeWeight, 1 / total, 1e-6);
        }
    EXPECT_GT(trendCompeted, 100);
}

TEST(FitModels, ModelsAreNamed)
{
    for (const Model model : fit::allModels())
        EXPECT_EQ(fit::modelNamed(fit::modelName(model)), model);
    EXPECT_FALSE(fit::modelNamed("all"));
    EXPECT_FALSE(fit::modelNamed("V"));
}

} // namespace
