// vfocus-night's report and picture, from runs made here: each run's fit, the table, the
// coefficient and offsets it states, outlying and aborted runs, the JSON and the figure.

#include "vfocus_night/night_plot.h"
#include "vfocus_night/night_report.h"

#include "night/night_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using night::SourceRun;

// In steps per °C: the best focus falls by 18 steps for each degree of warming.
constexpr double trueSlope = -18.0;

// What sets one made-up run apart; `offset` is in steps relative to L, whose runs have 0.
struct RunShape {
    const char *filter;
    double temperature;
    double offset;
};

/// A hyperbolic focus run of 11 readings 60 steps apart around its best focus, 30000 at 10 °C
/// in L, with a little noise on the widths.
night::SourceRun focusRun(std::size_t number, const RunShape &shape, std::mt19937_64 &random)
{
    std::normal_distribution<double> noise(0, 0.02);
    night::SourceRun run;
    run.source = "night.log";
    run.number = number;
    // Adding 100 and dropping the first digit pads to two digits: run 1 gives 104 and `04`, run 13
    // gives 152 and `52`. This holds up to run 14, as 15 would give minute 60.
    const std::string minutes = std::to_string(100 + 4 * number).substr(1);
    run.time = "2026-12-18T22:" + minutes + ":00";
    run.filter = shape.filter;
    run.temperature = shape.temperature;
    // For example, R at 8.9 °C with offset 40 lies at 30000 + 19.8 + 40 = 30059.8.
    const double focus = 30000 + trueSlope * (shape.temperature - 10) + shape.offset;
    for (int i = 0; i < 11; ++i) {
        // Positions are whole steps from 293 below the rounded focus to 307 above it. The extra 7
        // keeps the readings from lying symmetrically about the focus, so the fit can't find it
        // just by taking the middle.
        const double position = std::round(focus) - 300 + 60 * i + 7;
        // Distance from focus in units of 150 steps: the width is 2.5 at best focus and about 3.54
        // at 150 steps away.
        const double t = (position - focus) / 150;
        run.readings.push_back(
            {position, 2.5 * std::sqrt(1 + t * t) + noise(random), std::nullopt, 10 * number + 1});
    }
    return run;
}

std::vector<night::SourceRun> night(double outlierShift = 0)
{
    // The fixed seed makes each call give the same noise. The figures quoted in the text test
    // depend on it, and on the order in which runs are drawn, so adding or reordering a `focusRun`
    // call changes them.
    std::mt19937_64 random(5);
    const RunShape shapes[] = {{"L", 12, 0},  {"R", 11.5, 40}, {"L", 11, 0},  {"G", 10.2, -25},
                               {"L", 9.4, 0}, {"R", 8.9, 40},  {"L", 8.1, 0}, {"G", 7.6, -25},
                               {"L", 6.8, 0}, {"R", 6.1, 40},  {"L", 5.5, 0}, {"G", 5.0, -25}};
    std::vector<night::SourceRun> runs;
    for (const RunShape &shape : shapes)
        runs.push_back(focusRun(runs.size() + 1, shape, random));
    // Run 6 is drawn anew even when the shift is 0. Both kinds of night thus use the same random
    // numbers, and the other runs are identical in both.
    runs[5] = focusRun(6, {"R", 8.9, 40 + outlierShift}, random);
    // An aborted run keeps the first 4 of its 11 readings. At 4.8 °C it is colder than the rest,
    // so if it were fitted by mistake the lines of the figure would start there and not at 5.
    night::SourceRun aborted = focusRun(13, {"L", 4.8, 0}, random);
    aborted.completed = false;
    aborted.readings =
        std::vector<fit::Reading>(aborted.readings.begin(), aborted.readings.begin() + 4);
    runs.push_back(aborted);
    return runs;
}

night::NightReport reportOf(std::vector<night::SourceRun> runs,
                            const std::optional<std::string> &reference = std::nullopt)
{
    return night::nightReport({night::Source{std::move(runs), {}}}, fit::Model::hyperbola,
                              reference);
}

TEST(NightReport, RecoversTheCoefficientAndOffsetsOfTheRunsFits)
{
    const night::NightReport report = reportOf(night());
    ASSERT_TRUE(report.night) << report.error;
    const night::NightFit &fit = *report.night;
    ASSERT_TRUE(fit.temperatureCoefficient) << fit.refusal;
    // The tolerance comes from the fit itself, so the limit on sigma below is needed too: a very
    // uncertain fit would otherwise pass with almost any slope.
    EXPECT_NEAR(fit.temperatureCoefficient->value, trueSlope,
                3 * fit.temperatureCoefficient->sigma);
    EXPECT_LT(fit.temperatureCoefficient->sigma, 1);
    EXPECT_EQ(fit.referenceFilter, "L");
    ASSERT_EQ(fit.filters.size(), 3u);
    // The filters are in alphabetical order, G, L, R, so index 1 is the reference and is skipped
    // here.
    EXPECT_NEAR(fit.filters[0].offset.value, -25, 3 * fit.filters[0].offset.sigma); // G
    EXPECT_NEAR(fit.filters[2].offset.value, 40, 3 * fit.filters[2].offset.sigma);  // R
    EXPECT_TRUE(fit.outliers.empty());
    // The aborted run is listed, not fitted.
    ASSERT_EQ(report.runs.size(), 13u);
    EXPECT_FALSE(report.runs.back().fit);
    EXPECT_FALSE(report.runs.back().nightIndex);
}

TEST(NightReport, TextListsEveryRunAndNamesTheOutlyingOne)
{
    // The shift of 120 steps puts run 6 at 30179.8, far off a line whose other points are
    // uncertain by about a step. R is requested as reference in place of L, so the offsets are
    // counted from it.
    const night::NightReport report = reportOf(night(120), "R");
    const std::string text = vfocus_night::nightText(report);
    EXPECT_EQ(text.substr(0, text.find('\n')), "Model: hyperbola, 13 runs");
    EXPECT_NE(text.find("\nRun  Time                 Filter  Temperature  Best focus"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n13   2026-12-18T22:52:00  L       4.8 °C       aborted\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\nFilter offsets from R:\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  R  0  "), std::string::npos) << text;
    // The ratio is taken before rounding: the printed 120.15 and 0.83 would give 144.8, not 143.9.
    EXPECT_NE(text.find("\nOutlying runs, left out of the fit:\n  run 6 (R): 120.15 ± 0.83 steps "
                        "off the line, 143.9 sigma\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("  outlying, left out\n"), std::string::npos) << text;
    // Left out, it moves neither the line nor its sigma.
    EXPECT_NEAR(report.night->temperatureCoefficient->value, trueSlope,
                3 * report.night->temperatureCoefficient->sigma);
    EXPECT_LT(report.night->temperatureCoefficient->sigma, 1);

    const nlohmann::ordered_json json = vfocus_night::nightJson(report);
    EXPECT_EQ(json["reference_filter"], "R");
    EXPECT_EQ(json["outlying_runs"].size(), 1u);
    // `run` counts from 1, while the `runs` array below is indexed from 0, so run 6 is `runs[5]`.
    EXPECT_EQ(json["outlying_runs"][0]["run"], 6);
    EXPECT_GT(json["outlying_runs"][0]["deviation"].get<double>(), 100);
    EXPECT_EQ(json["filter_offsets"]["R"]["value"], 0.0);
    EXPECT_EQ(json["runs"][5]["outlying"], true);
    EXPECT_EQ(json["runs"][5]["in_fit"], false);
    // Run 5, an ordinary neighbour, shows that being left out is particular to the outlier.
    EXPECT_EQ(json["runs"][4]["in_fit"], true);
    EXPECT_EQ(json["runs"][12]["completed"], false);
    // A run without a fit has no such key at all, not a null value.
    EXPECT_FALSE(json["runs"][12].contains("best_focus"));
    EXPECT_EQ(json["temperature_coefficient"]["sigma"].is_number(), true);
    // Drawn, and named there.
    EXPECT_EQ(vfocus_night::nightFigure(report)->readings[5].label, "R (run 6, outlying)");
}

TEST(NightReport, FigureShowsBestFocusAgainstTemperatureWithALinePerFilter)
{
    const night::NightReport report = reportOf(night());
    const plot::Figure figure = *vfocus_night::nightFigure(report);
    EXPECT_EQ(figure.xLabel, "Temperature (°C)");
    EXPECT_EQ(figure.yLabel, "Best focus");
    EXPECT_EQ(figure.title,
              "Temperature coefficient " + vfocus_night::coefficientText(*report.night));
    // The aborted thirteenth run has no best focus and so no point.
    ASSERT_EQ(figure.readings.size(), 12u);
    EXPECT_EQ(figure.readings[0].position, 12);
    EXPECT_EQ(figure.readings[0].label, "L");
    ASSERT_EQ(figure.curves.size(), 3u);
    EXPECT_EQ(figure.curves[1].name, "L: reference");
    for (const plot::Curve &line : figure.curves) {
        ASSERT_EQ(line.points.size(), 2u);
        // Each line spans the fitted temperatures of the whole night, 5 to 12 °C, and not just its
        // own filter's, which for R are 6.1 to 11.5.
        EXPECT_EQ(line.points[0].position, 5);
        EXPECT_EQ(line.points[1].position, 12);
        // The rise over those 7 degrees is the common coefficient. The line is computed from the
        // fit, so the tolerance covers rounding alone.
        EXPECT_NEAR((line.points[1].width - line.points[0].width) / 7,
                    report.night->temperatureCoefficient->value, 1e-9);
    }

    // The runs still have readings to fit, but without temperatures there is no axis to place them
    // on, and the result is an empty optional.
    std::vector<night::SourceRun> cold;
    for (night::SourceRun &run : night()) {
        run.temperature.reset();
        cold.push_back(std::move(run));
    }
    EXPECT_FALSE(vfocus_night::nightFigure(reportOf(std::move(cold))));
}

} // namespace

namespace {

/// A run a focus log gives on `train`: its writer's best focus, without readings.
night::SourceRun onTrain(const std::string &train, double focus)
{
    // No number is set here, so those the tests expect are positions in the list, counted from 1.
    // Filter and temperature are the same throughout, as these tests concern grouping and not the
    // fit.
    night::SourceRun run;
    run.source = "night.log";
    run.filter = "L";
    run.temperature = 10;
    run.writerFocus = focus;
    run.train = train;
    return run;
}

// Which train each run is fitted with: runs naming none join the one train the others name, and
// are a train of their own beside several.
TEST(NightTrains, RunsNamingNoTrain)
{
    struct Case {
        const char *name;
        std::vector<night::SourceRun> runs;
        // The expected trains in order of first appearance, each with the numbers of its runs.
        std::vector<std::pair<std::string, std::vector<std::size_t>>> trains;
    };
    const std::vector<Case> cases{
        {"one train named, one run naming none",
         {onTrain("Primary", 100), onTrain("", 110), onTrain("Primary", 120)},
         {{"Primary", {1, 2, 3}}}},
        {"two trains named, one run naming none",
         {onTrain("Primary", 100), onTrain("", 110), onTrain("Secondary", 4400)},
         {{"Primary", {1}}, {"", {2}}, {"Secondary", {3}}}},
        {"no train named", {onTrain("", 100), onTrain("", 110)}, {{"", {1, 2}}}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // The source carries one warning, to show below that splitting the night doesn't repeat it
        // for each train.
        const std::vector<night::TrainNight> trains = night::trainNights(
            {night::Source{row.runs, {"night.log: a warning"}}}, fit::Model::v, std::nullopt);
        std::vector<std::pair<std::string, std::vector<std::size_t>>> got;
        for (const night::TrainNight &train : trains) {
            got.push_back({train.name, {}});
            for (const night::RunOutcome &outcome : train.report.runs)
                got.back().second.push_back(outcome.run.number);
        }
        EXPECT_EQ(got, row.trains);
        // The sources' warnings once, with the first train.
        EXPECT_EQ(trains.front().report.sourceWarnings.size(), 1u);
        for (std::size_t i = 1; i < trains.size(); ++i)
            EXPECT_TRUE(trains[i].report.sourceWarnings.empty());
    }
}

TEST(NightTrains, OneTrainAskedFor)
{
    const std::vector<night::SourceRun> runs{onTrain("Primary", 100), onTrain("Secondary", 4400),
                                             onTrain("Primary", 120)};
    const std::vector<night::TrainNight> primary = night::trainNights(
        {night::Source{runs, {}}}, fit::Model::v, std::nullopt, std::string("Primary"));
    ASSERT_EQ(primary.size(), 1u);
    ASSERT_EQ(primary.front().report.runs.size(), 2u);
    // Choosing a train doesn't renumber its runs: the second Primary run keeps the 3 it has in the
    // whole night.
    EXPECT_EQ(primary.front().report.runs[1].run.number, 3u);
    // An empty name is a request like any other, for the train without a name, and not the same as
    // asking for none. Here both runs' trains are named, so it fails as `Guide` does.
    for (const auto &[wanted, message] :
         {std::pair<std::string, std::string>{
              "Guide", "no run of the night is on the train 'Guide': its trains are 'Primary' "
                       "and 'Secondary'"},
          {"", "no run of the night is on the train '': its trains are 'Primary' and "
               "'Secondary'"}}) {
        try {
            night::trainNights({night::Source{runs, {}}}, fit::Model::v, std::nullopt, wanted);
            ADD_FAILURE() << "a train no run is on was fitted";
        } catch (const night::Error &error) {
            EXPECT_EQ(error.message(), message);
        }
    }
    try {
        // A night with a single train doesn't fall back to it when another is asked for, and the
        // message changes to the singular.
        night::trainNights({night::Source{{onTrain("Primary", 100)}, {}}}, fit::Model::v,
                           std::nullopt, std::string("Guide"));
        ADD_FAILURE() << "a train no run is on was fitted";
    } catch (const night::Error &error) {
        EXPECT_EQ(error.message(),
                  "no run of the night is on the train 'Guide': its train is 'Primary'");
    }
}

} // namespace
