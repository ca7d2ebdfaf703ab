// The night's fit on generated nights whose coefficient and offsets are known, an outlying run,
// the nights that give no coefficient, the reference filter and the weights.

#include "night/night_error.h"
#include "night/night_fit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using night::fitNight;
using night::NightFit;
using night::RunResult;

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The truth of the generated nights: best focus = focusAt10 + slope·(T − 10) + the filter's
// offset from L, plus noise.
constexpr double trueSlope = -23.5, focusAt10 = 31250;
const std::map<std::string, double> trueOffsets{{"B", 61}, {"G", -18}, {"L", 0}, {"R", 35}};

struct NightShape {
    const char *name;
    /// The noise as a multiple of the sigma each run states: 1 when the runs' sigmas are right,
    /// more when the night scatters more than they say.
    double noisePerSigma;
    /// Whether the runs state their sigma at all.
    bool sigmasKnown;
};

/// 24 runs through a cooling night, L every other run and R, G, B in turn between, each with a
/// sigma of its own between 3 and 15 steps (8 for each when they state none).
std::vector<RunResult> generatedNight(unsigned seed, const NightShape &shape)
{
    std::mt19937_64 random(seed);
    std::uniform_real_distribution<double> sigmaOf(3, 15), wobble(-0.4, 0.4);
    std::normal_distribution<double> noise;
    const char *const others[] = {"R", "G", "B"};
    std::vector<RunResult> runs;
    for (int i = 0; i < 24; ++i) {
        RunResult run;
        run.filter = i % 2 == 0 ? "L" : others[(i / 2) % 3];
        run.temperature = std::round((14.0 - 0.4 * i + wobble(random)) * 10) / 10;
        // Runs that state no sigma are fitted as equally good, and are made so here.
        const double sigma = shape.sigmasKnown ? sigmaOf(random) : 8;
        run.bestFocus = focusAt10 + trueSlope * (*run.temperature - 10) +
                        trueOffsets.at(run.filter) + shape.noisePerSigma * sigma * noise(random);
        run.sigma = shape.sigmasKnown ? sigma : nan;
        runs.push_back(run);
    }
    return runs;
}

const NightShape nightShapes[] = {
    {"sigmas as stated", 1, true},
    {"twice the scatter the sigmas say", 2, true},
    {"no sigma known", 1, false},
};

class GeneratedNight : public testing::TestWithParam<NightShape> {};

// The recovered coefficient and offsets, measured in their own sigmas, fall about as a normal
// distribution does over many seeds: the sigmas are neither too small nor too large.
TEST_P(GeneratedNight, RecoversTheCoefficientAndOffsetsWithinTheirSigma)
{
    const unsigned seeds = 300;
    // How many lie within 1, 2 and 3 sigma of the truth.
    std::array<int, 3> slopeWithin{}, offsetWithin{};
    int offsets = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        const NightFit night = fitNight(generatedNight(seed, GetParam()));
        ASSERT_TRUE(night.temperatureCoefficient) << "seed " << seed << ": " << night.refusal;
        const night::Estimate slope = *night.temperatureCoefficient;
        for (std::size_t k = 0; k < 3; ++k)
            slopeWithin[k] += std::abs(slope.value - trueSlope) < double(k + 1) * slope.sigma;
        EXPECT_EQ(night.referenceFilter, "L");
        ASSERT_EQ(night.filters.size(), 4u);
        for (const night::FilterFocus &filter : night.filters) {
            if (filter.filter == "L")
                continue;
            const double off = std::abs(filter.offset.value - trueOffsets.at(filter.filter));
            for (std::size_t k = 0; k < 3; ++k)
                offsetWithin[k] += off < double(k + 1) * filter.offset.sigma;
            ++offsets;
        }
    }
    // A normal distribution puts 0.683, 0.954 and 0.997 within 1, 2 and 3 sigma. The floor of 1
    // on the scale raises these a little when the runs' sigmas are right, and leaving outlying
    // runs out lowers them a few hundredths when the scale is measured. Sigmas a fifth too small
    // fail these bounds in every shape, and a fifth too large where the runs' sigmas are right.
    const std::array<double, 3> lowest{0.58, 0.88, 0.97}, highest{0.77, 0.985, 1};
    for (std::size_t k = 0; k < 3; ++k) {
        const double slopeShare = slopeWithin[k] / double(seeds),
                     offsetShare = offsetWithin[k] / double(offsets);
        EXPECT_GE(slopeShare, lowest[k]) << "the coefficient within " << k + 1 << " sigma";
        EXPECT_LE(slopeShare, highest[k]) << "the coefficient within " << k + 1 << " sigma";
        EXPECT_GE(offsetShare, lowest[k]) << "the offsets within " << k + 1 << " sigma";
        EXPECT_LE(offsetShare, highest[k]) << "the offsets within " << k + 1 << " sigma";
    }
}

// A night that follows the line names a run outlying in about one night in a hundred: each run
// is tested at 1 % / 24 against Student's t with the other runs' degrees of freedom. With the
// runs' sigmas right the scale is mostly held at 1, and fewer are named. Three sigma named a
// run in 6 % of these nights whose sigmas are right and in 18 % of the others.
TEST_P(GeneratedNight, NamesARunInAboutOneCleanNightInAHundred)
{
    const unsigned seeds = 2000;
    unsigned named = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed)
        named += !fitNight(generatedNight(seed, GetParam())).outliers.empty();
    const double share = named / double(seeds);
    EXPECT_LE(share, 0.02);
    if (GetParam().noisePerSigma > 1 || !GetParam().sigmasKnown) {
        EXPECT_GE(share, 0.003);
    }
}

// An L run planted eight times its noise off the line is still found, and alone. (L has half
// the runs, so that the others' line is sure at it; a run that holds its filter's line alone
// is judged against a line far less sure than itself.)
TEST_P(GeneratedNight, FindsARunPlantedOffTheLine)
{
    const unsigned seeds = 300;
    unsigned found = 0, alone = 0;
    for (unsigned seed = 1; seed <= seeds; ++seed) {
        std::vector<RunResult> runs = generatedNight(seed, GetParam());
        const std::size_t planted = 2 * (seed % 12);
        const double sigma = GetParam().sigmasKnown ? runs[planted].sigma : 8;
        runs[planted].bestFocus += (seed % 2 == 0 ? 8 : -8) * GetParam().noisePerSigma * sigma;
        const NightFit night = fitNight(runs);
        const bool named = std::any_of(night.outliers.begin(), night.outliers.end(),
                                       [&](const auto &outlier) { return outlier.run == planted; });
        found += named;
        alone += named && night.outliers.size() == 1 && night.outliersLeftOut;
    }
    EXPECT_GE(found, seeds * 97 / 100);
    EXPECT_GE(alone, seeds * 95 / 100);
}

INSTANTIATE_TEST_SUITE_P(Shapes, GeneratedNight, testing::ValuesIn(nightShapes),
                         [](const auto &row) {
                             std::string name = row.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

TEST(NightFit, WeightsByTheRunsSigmasAndScalesOnlyUpwards)
{
    const NightFit stated = fitNight(generatedNight(7, nightShapes[0]));
    EXPECT_TRUE(stated.weighted);
    EXPECT_GE(stated.scale, 1);
    EXPECT_EQ(stated.degreesOfFreedom, 24u - 5u);
    EXPECT_GT(stated.rSquared, 0.95);
    EXPECT_TRUE(stated.outliers.empty());

    const NightFit scattered = fitNight(generatedNight(7, nightShapes[1]));
    EXPECT_GT(scattered.scale, 1.5);

    const NightFit unknown = fitNight(generatedNight(7, nightShapes[2]));
    EXPECT_FALSE(unknown.weighted);
    EXPECT_TRUE(std::isnan(unknown.assumedSigma));
    EXPECT_TRUE(unknown.assumedSigmaRuns.empty());
    // The runs' residual standard deviation, in steps: about the noise's, 3 to 15 steps.
    EXPECT_GT(unknown.scale, 3);
    EXPECT_LT(unknown.scale, 15);
}

TEST(NightFit, NamesTheOutlyingRunAndLeavesItOut)
{
    std::vector<RunResult> runs = generatedNight(11, nightShapes[0]);
    EXPECT_TRUE(fitNight(runs).outliers.empty());
    runs[9].bestFocus += 150;
    const NightFit night = fitNight(runs);
    ASSERT_EQ(night.outliers.size(), 1u);
    EXPECT_EQ(night.outliers[0].run, 9u);
    // Measured against the other runs' line, whose sigma it does not widen.
    EXPECT_NEAR(night.outliers[0].deviation, 150, 3 * night.outliers[0].sigma);
    EXPECT_LT(night.outliers[0].sigma, 20);
    EXPECT_TRUE(night.outliersLeftOut);
    // The line is the one the other runs give.
    std::vector<RunResult> others = runs;
    others.erase(others.begin() + 9);
    const NightFit without = fitNight(others);
    EXPECT_EQ(night.temperatureCoefficient->value, without.temperatureCoefficient->value);
    EXPECT_EQ(night.temperatureCoefficient->sigma, without.temperatureCoefficient->sigma);
    EXPECT_EQ(night.filters[1].runs, 3u); // G
    // Its deviation is from that same line, though found from the fit of every run.
    const double othersLine =
        without.filters[1].focus.value + without.temperatureCoefficient->value *
                                             (*runs[9].temperature - without.referenceTemperature);
    EXPECT_NEAR(night.outliers[0].deviation, runs[9].bestFocus - othersLine, 1e-9);
}

TEST(NightFit, KeepsOutlyingRunsWhoseLossWouldEmptyAFilter)
{
    // Each of R's two runs is far from the other (410 sigma, beyond the t quantile of 318 that
    // the others' one degree of freedom sets); left out, both would take R with them.
    const NightFit night = fitNight({{"L", 0.0, 1100, 1},
                                     {"L", 10.0, 1080, 1},
                                     {"L", 5.0, 1090, 1},
                                     {"R", 0.0, 1000, 1},
                                     {"R", 10.0, 1800, 1}});
    ASSERT_EQ(night.outliers.size(), 2u);
    EXPECT_FALSE(night.outliersLeftOut);
    EXPECT_EQ(night.filters[1].runs, 2u);
}

TEST(NightFit, ARunNoOtherCanJudgeIsNeverOutlying)
{
    // Ha's one run is far from every other filter, and its own intercept meets it.
    std::vector<RunResult> runs = generatedNight(3, nightShapes[0]);
    runs.push_back({"Ha", 8.0, focusAt10 + 900, 5});
    const NightFit night = fitNight(runs);
    EXPECT_TRUE(night.outliers.empty());
    ASSERT_EQ(night.filters.size(), 5u);
    EXPECT_EQ(night.filters[2].filter, "Ha");
    EXPECT_EQ(night.filters[2].runs, 1u);
    EXPECT_NEAR(night.filters[2].offset.value, 900 + 2 * trueSlope, 20);
}

// Each run: filter, temperature, best focus, sigma.
struct RefusalCase {
    const char *name;
    std::vector<RunResult> runs;
    std::string refusal;
    std::map<std::string, std::pair<double, double>> offsets; // value, sigma
};

const std::optional<double> noTemperature;

// Weighted means: L (1000·4 + 1001·1) / 5 = 1000.2 ± 1/√5 (χ² = 0.8 for one degree of freedom:
// scale 1), and R 1050 ± 1; the offset 49.8 ± √(1/5 + 1).
std::vector<RefusalCase> refusalCases()
{
    const std::map<std::string, std::pair<double, double>> meansOffsets{
        {"L", {0, 0}}, {"R", {49.8, std::sqrt(1.2)}}};
    return {
        {"no temperature",
         {{"L", noTemperature, 1000, 0.5},
          {"L", noTemperature, 1001, 1},
          {"R", noTemperature, 1050, 1}},
         "no run has a temperature: the temperature coefficient needs runs at two temperatures or "
         "more",
         meansOffsets},
        {"one temperature",
         {{"L", 4.5, 1000, 0.5}, {"L", 4.5, 1001, 1}, {"R", 4.5, 1050, 1}},
         "every run with a temperature is at 4.5 °C: the temperature coefficient needs runs at two "
         "temperatures or more",
         meansOffsets},
        {"one temperature, and a run without",
         {{"L", 4.5, 1000, 0.5}, {"L", noTemperature, 1001, 1}, {"R", 4.5, 1050, 1}},
         "every run with a temperature is at 4.5 °C: the temperature coefficient needs runs at two "
         "temperatures or more",
         meansOffsets},
        {"temperatures that differ only between filters",
         {{"L", 4.5, 1000, 0.5}, {"L", 4.5, 1001, 1}, {"R", 2, 1050, 1}},
         "no filter has runs at two temperatures: the temperature coefficient cannot be told apart "
         "from the filter offsets",
         meansOffsets},
        {"a single run",
         {{"G", 4.5, 1000, 2}},
         "every run with a temperature is at 4.5 °C: the temperature coefficient needs runs at two "
         "temperatures or more",
         {{"G", {0, 0}}}},
    };
}

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, SaysWhyAndStillGivesTheOffsetsFromWeightedMeans)
{
    const RefusalCase &row = GetParam();
    const NightFit night = fitNight(row.runs);
    EXPECT_FALSE(night.temperatureCoefficient);
    EXPECT_EQ(night.refusal, row.refusal);
    EXPECT_TRUE(std::isnan(night.rSquared));
    EXPECT_TRUE(std::isnan(night.referenceTemperature));
    EXPECT_TRUE(night.withoutTemperature.empty());
    ASSERT_EQ(night.filters.size(), row.offsets.size());
    for (const night::FilterFocus &filter : night.filters) {
        EXPECT_NEAR(filter.offset.value, row.offsets.at(filter.filter).first, 1e-9)
            << filter.filter;
        EXPECT_NEAR(filter.offset.sigma, row.offsets.at(filter.filter).second, 1e-9)
            << filter.filter;
    }
}

INSTANTIATE_TEST_SUITE_P(Nights, Refusal, testing::ValuesIn(refusalCases()), [](const auto &row) {
    std::string name = row.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(NightFit, TwoRunsGiveTheLineThroughThem)
{
    // Nothing left over to measure scatter with: the runs' own sigmas stand (scale 1), and
    // var(k) = 1 / Σ((T − T₀)/σ)² = 1 / 50.
    const NightFit night = fitNight({{"L", 0.0, 1100, 1}, {"L", 10.0, 1080, 1}});
    ASSERT_TRUE(night.temperatureCoefficient);
    EXPECT_NEAR(night.temperatureCoefficient->value, -2, 1e-12);
    EXPECT_NEAR(night.temperatureCoefficient->sigma, std::sqrt(1 / 50.0), 1e-12);
    EXPECT_EQ(night.degreesOfFreedom, 0u);
    EXPECT_EQ(night.scale, 1);
    EXPECT_EQ(night.referenceTemperature, 5);
    EXPECT_NEAR(night.filters[0].focus.value, 1090, 1e-9);
    EXPECT_NEAR(night.rSquared, 1, 1e-12);

    // Unweighted, two runs leave the scale unknown, and every sigma with it.
    const NightFit unweighted = fitNight({{"L", 0.0, 1100, nan}, {"L", 10.0, 1080, 0}});
    EXPECT_NEAR(unweighted.temperatureCoefficient->value, -2, 1e-12);
    EXPECT_TRUE(std::isnan(unweighted.temperatureCoefficient->sigma));
    EXPECT_TRUE(std::isnan(unweighted.filters[0].focus.sigma));
}

TEST(NightFit, RunsWithoutATemperatureStayOutOfAFittedNight)
{
    const NightFit night = fitNight({{"L", 0.0, 1100, 1},
                                     {"L", noTemperature, 5000, 1},
                                     {"R", 10.0, 1090, 1},
                                     {"R", 0.0, 1110, 1}});
    ASSERT_TRUE(night.temperatureCoefficient);
    EXPECT_EQ(night.withoutTemperature, std::vector<std::size_t>{1});
    EXPECT_NEAR(night.temperatureCoefficient->value, -2, 1e-9);
    EXPECT_EQ(night.referenceFilter, "R");
    EXPECT_NEAR(night.filters[0].offset.value, -10, 1e-9);
}

TEST(NightFit, UnknownSigmasWeighAsTheMedianOfTheKnown)
{
    const NightFit night = fitNight({{"L", 0.0, 1100, 2},
                                     {"L", 5.0, 1090, nan},
                                     {"L", 10.0, 1080, 8},
                                     {"L", 12.0, 1076, 4},
                                     {"L", 14.0, 1072, 0}});
    EXPECT_TRUE(night.weighted);
    EXPECT_EQ(night.assumedSigma, 4);
    EXPECT_EQ(night.assumedSigmaRuns, (std::vector<std::size_t>{1, 4}));
    EXPECT_NEAR(night.temperatureCoefficient->value, -2, 1e-9);
    // An even count of known sigmas: the mean of the middle two.
    EXPECT_EQ(fitNight({{"L", 0.0, 1, 2}, {"L", 1.0, 2, 3}, {"L", 2.0, 3, nan}}).assumedSigma, 2.5);
}

TEST(NightFit, TheReferenceFilterHasTheMostRunsTiesByNameOrIsTheOneAsked)
{
    const std::vector<RunResult> runs{{"R", 0.0, 1100, 1},
                                      {"R", 10.0, 1080, 1},
                                      {"G", 0.0, 1130, 1},
                                      {"G", 10.0, 1110, 1},
                                      {"L", 5.0, 1000, 1}};
    const NightFit night = fitNight(runs);
    EXPECT_EQ(night.referenceFilter, "G");
    ASSERT_EQ(night.filters.size(), 3u);
    EXPECT_EQ(night.filters[0].filter, "G");
    EXPECT_EQ(night.filters[0].offset.value, 0);
    EXPECT_EQ(night.filters[0].offset.sigma, 0);
    EXPECT_NEAR(night.filters[2].offset.value, -30, 1e-9);

    const NightFit fromL = fitNight(runs, "L");
    EXPECT_EQ(fromL.referenceFilter, "L");
    EXPECT_NEAR(fromL.filters[0].offset.value, 120, 1e-9);
    // The reference's own uncertainty is part of every offset.
    EXPECT_GT(fromL.filters[0].offset.sigma, fromL.filters[0].focus.sigma);
}

TEST(NightFit, RefusesWhatItCannotUse)
{
    const auto message = [](const std::vector<RunResult> &runs,
                            const std::optional<std::string> &reference = std::nullopt) {
        try {
            fitNight(runs, reference);
        } catch (const night::Error &error) {
            return error.message();
        }
        return std::string("no error");
    };
    EXPECT_EQ(message({}),
              "there is no run to fit: the night needs at least one run with a best focus");
    EXPECT_EQ(message({{"L", 1.0, nan, 1}}), "a run's best focus is not a finite number");
    EXPECT_EQ(message({{"L", std::numeric_limits<double>::infinity(), 1, 1}}),
              "a run's temperature is not a finite number");
    EXPECT_EQ(message({{"L", 1.0, 1000, 1}, {"R", 1.0, 1000, 1}}, "Ha"),
              "no run of the filter 'Ha' is in the fit: choose the reference filter from 'L', "
              "'R'");
}

} // namespace
