// How often each model's ±sigma and 95 % interval hold the true best focus, on seeded runs of
// the shape star widths follow, of one whose sides differ and of the model's own: the bands a
// robust sigma keeps. docs/sigma.md gives the full tables (tests/stats/sigma_tables.sh).

#include "simulated_runs.h"

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "fit/student_t.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using fit::Model;
using simulated::Shape;

struct Coverage {
    double oneSigma = 0, interval = 0;
};

/// Over `runs` runs of `readings`, half of them weighted by their true errors.
Coverage coverageOf(Model model, Shape shape, std::size_t readings, int runs)
{
    std::mt19937_64 random(20270103 + readings);
    int fitted = 0, inOneSigma = 0, inInterval = 0;
    for (int k = 0; k < runs; ++k) {
        const simulated::Run run = simulated::draw(
            {shape, model, readings, simulated::Noise::proportional, k % 2 == 1}, random);
        try {
            const fit::Fit fit = fit::fitModel(model, fit::Run(run.readings));
            const double error = std::abs(fit.bestFocus - run.focus);
            ++fitted;
            inOneSigma += error <= fit.sigma;
            inInterval += fit.interval95Low <= run.focus && run.focus <= fit.interval95High;
        } catch (const fit::Error &) {
        }
    }
    EXPECT_GE(fitted, runs * 9 / 10);
    return {static_cast<double>(inOneSigma) / fitted, static_cast<double>(inInterval) / fitted};
}

struct Band {
    Model model;
    Shape shape;
    /// The least and most share of runs within ±sigma, and the least within the 95 % interval,
    /// at 7 to 15 readings.
    double least, most, leastInInterval;
};

TEST(SigmaCoverage, EachModelsSigmaHoldsTheTruthAsOftenAsItSays)
{
    // Before the sandwich and the misfit shift, ±sigma held the truth in 29-38 % of the trend's
    // runs of the hyperbola's shape, and in 2-3 % of the hyperbola's runs whose sides differ;
    // before the grown model's residuals and the reach about its shift, in 38-45 % of the
    // latter, and in 97-99 % of the parabola's runs of the hyperbola's shape; with the v's grown
    // model solved by one step and no rounded bottom, in 40-46 % of the v's runs whose sides
    // differ and 78-89 % of its hyperbola-shaped ones; with the move counted as √(d² − V_d), in
    // 55-63 % of the hyperbola's runs whose sides differ. The trend's 95 % interval, best focus
    // ± t·sigma alone, held 86-89 % of its runs whose sides differ at 15 readings, 94 % of its
    // own shape's at 7.
    const std::vector<Band> bands{
        {Model::v, Shape::own, 0.62, 0.86, 0.93},
        {Model::v, Shape::hyperbola, 0.52, 0.80, 0.93},
        {Model::v, Shape::asymmetric, 0.58, 0.82, 0.93},
        {Model::trend, Shape::own, 0.62, 0.90, 0.93},
        {Model::trend, Shape::hyperbola, 0.48, 0.88, 0.93},
        {Model::trend, Shape::asymmetric, 0.42, 0.85, 0.86},
        {Model::hyperbola, Shape::own, 0.62, 0.86, 0.93},
        {Model::hyperbola, Shape::asymmetric, 0.56, 0.75, 0.93},
        {Model::parabola, Shape::own, 0.62, 0.88, 0.93},
        {Model::parabola, Shape::hyperbola, 0.58, 0.84, 0.93},
        {Model::parabola, Shape::asymmetric, 0.57, 0.84, 0.93},
    };
    for (const Band &band : bands)
        for (const std::size_t readings : {7u, 11u, 15u}) {
            SCOPED_TRACE(std::string(fit::modelName(band.model)) + ", shape " +
                         std::to_string(static_cast<int>(band.shape)) + ", " +
                         std::to_string(readings) + " readings");
            const Coverage coverage = coverageOf(band.model, band.shape, readings, 300);
            EXPECT_GE(coverage.oneSigma, band.least);
            EXPECT_LE(coverage.oneSigma, band.most);
            EXPECT_GE(coverage.interval, band.leastInInterval);
        }
}

TEST(SigmaCoverage, TheIntervalOfARunWhoseSidesDifferReachesTowardsTheTruth)
{
    // Best focus ± t·sigma held the truth in 76-92 % of these runs: the interval now holds the
    // grown model's t-interval too, which lies to the side where the truth is. Of the runs
    // whose truth lies beyond ±sigma, it reaches further on the truth's side in 83 % (v), 78 %
    // (parabola), 94 % (hyperbola) and 88 % (trend, grown by its rounded bottom); a symmetric
    // interval, counted as below, in half.
    for (const Model model : {Model::v, Model::hyperbola, Model::parabola, Model::trend}) {
        SCOPED_TRACE(std::string(fit::modelName(model)));
        std::mt19937_64 random(20270104);
        int beyondSigma = 0, towards = 0;
        for (int k = 0; k < 300; ++k) {
            const simulated::Run run = simulated::draw(
                {Shape::asymmetric, model, 11, simulated::Noise::proportional, k % 2 == 1}, random);
            fit::Fit fit;
            try {
                fit = fit::fitModel(model, fit::Run(run.readings));
            } catch (const fit::Error &) {
                continue;
            }
            const double below = fit.bestFocus - fit.interval95Low;
            const double above = fit.interval95High - fit.bestFocus;
            EXPECT_GE(below, fit.sigma * (1 - 1e-9));
            EXPECT_GE(above, fit.sigma * (1 - 1e-9));
            if (std::abs(fit.bestFocus - run.focus) <= fit.sigma)
                continue;
            ++beyondSigma;
            towards += (above > below) == (run.focus > fit.bestFocus);
        }
        EXPECT_GE(towards, beyondSigma * 2 / 3) << towards << " of " << beyondSigma;
    }
}

TEST(SigmaCoverage, AShortRunsIntervalTakesTheFewDegreesOfFreedom)
{
    // Five readings leave two degrees of freedom: ±2 sigma held the truth in 75-84 % of such
    // runs; t = 4.30 in 97 %.
    for (const Model model : {Model::v, Model::hyperbola, Model::parabola}) {
        SCOPED_TRACE(std::string(fit::modelName(model)));
        const Coverage coverage = coverageOf(model, Shape::own, 5, 400);
        EXPECT_GE(coverage.interval, 0.94);
    }
    const fit::Fit fit =
        fit::fitModel(Model::hyperbola, fit::Run(std::vector<fit::Reading>{{1000, 5, {}, 1},
                                                                           {1100, 4, {}, 2},
                                                                           {1200, 3, {}, 3},
                                                                           {1400, 3.1, {}, 4},
                                                                           {1500, 4, {}, 5}}));
    EXPECT_NEAR(fit.interval95High - fit.bestFocus, fit::studentTQuantile(0.025, 2) * fit.sigma,
                1e-9 * fit.sigma);
    EXPECT_NEAR(fit.bestFocus - fit.interval95Low, fit.interval95High - fit.bestFocus,
                1e-9 * fit.sigma);
}

} // namespace
