// The four models on runs whose answer is known: noise-free curves, the split rules of v and
// trend, the order of readings, weights and warnings.

#include "fit/error.h"
#include "fit/model.h"
#include "fit/run.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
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
    ASSERT_TRUE(fit.uncertainty);
    EXPECT_NEAR(*fit.uncertainty, 2 * 1.5 / vSlope, 1e-6);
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
    EXPECT_NEAR(*fit.uncertainty, 400, 1e-9);
}

TEST(FitModels, TiedSplitsGoToTheSmallerFallingSide)
{
    // With the vertex on a reading, the splits before and after it fit equally well.
    const fit::Fit fit = fit::fitModel(Model::v, fit::Run(widthsAt({3, 2, 1, 2, 3})));
    EXPECT_EQ(fit.fallingReadings, 2u);
    EXPECT_NEAR(fit.bestFocus, 3, 1e-12);
}

TEST(FitModels, SplitsWhoseLinesAreNotAVAreSkipped)
{
    // Left of 5 the widths fall exactly and the last two are level: the split k = 4 has no
    // residual, but its rising line is flat, so the trend model must settle for k = 3.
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
    // One reading in 21 off the curve: with fewer, the fit bends towards it too far to show.
    std::vector<Reading> outlier = runOf(steps(24500, 50, 21), hyperbolaWidth);
    outlier[15].width += 0.8;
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
        {"an outlier, by its line", Model::hyperbola, outlier,
         "the width 4.4442168103028505 at position 25250 lies 4.4 times the RMS residual from "
         "the fitted hyperbola; check that reading",
         16},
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

TEST(FitModels, ModelsAreNamed)
{
    for (const Model model : fit::allModels())
        EXPECT_EQ(fit::modelNamed(fit::modelName(model)), model);
    EXPECT_FALSE(fit::modelNamed("all"));
    EXPECT_FALSE(fit::modelNamed("V"));
}

} // namespace
