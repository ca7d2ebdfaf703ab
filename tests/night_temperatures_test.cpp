// What the night's line cannot use, and says so: a temperature no focuser meets, temperatures
// too close together to tell apart, sigmas the fit cannot weigh; and a sound night beside them
// that keeps its exact result.

#include "night/night_error.h"
#include "night/night_fit.h"
#include "night/night_runs.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

struct Run {
    const char *filter;
    std::optional<double> temperature;
    double focus;
};

/// Runs 0.5 °C apart in L and R, as a log of the writer's results gives them (no sigma).
const std::vector<Run> soundRuns{{"L", 8.0, 36800}, {"R", 7.5, 36850}, {"L", 7.0, 36821},
                                 {"L", 6.5, 36830}, {"R", 6.0, 36880}, {"L", 5.5, 36851}};

/// What soundRuns give, to the last bit: the coefficient and R's offset from L.
const night::Estimate soundCoefficient{-20.228571428569204, 0.24243661069253059},
    soundOffset{39.499999999978172, 0.43915503282683993};

std::vector<Run> soundRunsWith(std::size_t at, const Run &run)
{
    std::vector<Run> runs = soundRuns;
    runs.insert(runs.begin() + static_cast<std::ptrdiff_t>(at), run);
    return runs;
}

struct NightCase {
    const char *name;
    std::vector<Run> runs;
    /// Every run's warnings, in order.
    std::vector<std::string> warnings;
    std::string refusal;
    std::vector<std::size_t> withoutTemperature = {};
    /// Checked to within `tolerance` where given: the coefficient and the second filter's
    /// offset.
    std::optional<night::Estimate> coefficient = std::nullopt, offset = std::nullopt;
    double tolerance = 0;
};

const char *const twoNeeded =
    ": the temperature coefficient needs runs at two temperatures or more";

std::vector<NightCase> nightCases()
{
    return {
        {"a sound night", soundRuns, {}, "", {}, soundCoefficient, soundOffset},
        {"one run at 1e300 °C",
         soundRunsWith(2, {"L", 1e300, 36790}),
         {"night.log: run 3: its temperature is 1e+300 °C, impossible for a focuser (outside -100 "
          "to 100 °C); it is taken as giving none"},
         "",
         {2},
         soundCoefficient,
         soundOffset},
        {"one run just below -100 °C",
         soundRunsWith(6, {"R", -100.5, 36870}),
         {"night.log: run 7: its temperature is -100.5 °C, impossible for a focuser (outside -100 "
          "to 100 °C); it is taken as giving none"},
         "",
         {6},
         soundCoefficient,
         soundOffset},
        {"runs at -100 °C and 100 °C, the bounds",
         {{"L", -100.0, 38800}, {"L", 0.0, 36800}, {"L", 100.0, 34800}},
         {},
         "",
         {},
         night::Estimate{-20, 0},
         std::nullopt,
         1e-9},
        {"runs 1e-13 °C apart",
         {{"L", 5.0000000000001, 36800}, {"L", 5.0, 36850}, {"L", 5.0, 36821}},
         {},
         std::string("the runs' temperatures (5 to 5.0000000000001 °C) lie too close together "
                     "to tell apart") +
             twoNeeded},
        {"runs 1e-20 °C apart about 0 °C",
         {{"L", 0.0, 36800}, {"R", 1e-20, 36850}, {"L", 1e-20, 36821}},
         {},
         std::string("the runs' temperatures (0 to 1e-20 °C) lie too close together to tell "
                     "apart") +
             twoNeeded},
        {"every run at one temperature",
         {{"L", 5.0, 36800}, {"L", 5.0, 36850}, {"R", 5.0, 36821}},
         {},
         std::string("every run with a temperature is at 5 °C") + twoNeeded},
    };
}

night::NightReport reportOf(const std::vector<Run> &runs)
{
    night::Source source;
    for (const Run &run : runs) {
        night::SourceRun found;
        found.source = "night.log";
        found.filter = run.filter;
        found.temperature = run.temperature;
        found.writerFocus = run.focus;
        source.runs.push_back(found);
    }
    return night::nightReport({source}, fit::Model::hyperbola, std::nullopt);
}

class Temperatures : public testing::TestWithParam<NightCase> {};

TEST_P(Temperatures, NameWhatIsWrongAndTheRestOfTheNightStands)
{
    const NightCase &row = GetParam();
    const night::NightReport report = reportOf(row.runs);
    ASSERT_TRUE(report.night) << report.error;
    std::vector<std::string> warnings;
    for (const night::RunOutcome &outcome : report.runs)
        warnings.insert(warnings.end(), outcome.warnings.begin(), outcome.warnings.end());
    EXPECT_EQ(warnings, row.warnings);
    const night::NightFit &night = *report.night;
    EXPECT_EQ(night.refusal, row.refusal);
    EXPECT_EQ(night.withoutTemperature, row.withoutTemperature);
    EXPECT_EQ(night.temperatureCoefficient.has_value(), row.refusal.empty());
    if (row.coefficient && night.temperatureCoefficient) {
        EXPECT_NEAR(night.temperatureCoefficient->value, row.coefficient->value, row.tolerance);
        EXPECT_NEAR(night.temperatureCoefficient->sigma, row.coefficient->sigma, row.tolerance);
    }
    if (row.offset) {
        ASSERT_EQ(night.filters.size(), 2u);
        EXPECT_NEAR(night.filters[1].offset.value, row.offset->value, row.tolerance);
        EXPECT_NEAR(night.filters[1].offset.sigma, row.offset->sigma, row.tolerance);
    }
}

INSTANTIATE_TEST_SUITE_P(Nights, Temperatures, testing::ValuesIn(nightCases()),
                         [](const auto &row) {
                             std::string name = row.param.name;
                             for (char &c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

std::string errorOf(const std::vector<night::RunResult> &runs)
{
    try {
        fitNight(runs);
    } catch (const night::Error &error) {
        return error.message();
    }
    return "no error";
}

// Runs given to the fit directly are not named: an impossible temperature is an error there.
TEST(NightFit, RefusesATemperatureNoFocuserMeets)
{
    EXPECT_EQ(errorOf({{"L", 5.0, 36800, 1}, {"L", 1e300, 36850, 1}}),
              "a run's temperature is 1e+300 °C, impossible for a focuser (outside -100 to 100 "
              "°C)");
}

// Weights of 1/sigma² beyond double precision, whether the sigmas lie far apart or are all
// extreme, with or without temperatures.
TEST(NightFit, SaysWhenTheSigmasAreBeyondWhatItCanWeigh)
{
    EXPECT_EQ(errorOf({{"L", 0.0, 1100, 1e8}, {"L", 10.0, 1080, 1e8}, {"R", 7.0, 1000, 1e-8}}),
              "the runs' sigmas (1e-08 to 1e+08 steps) lie beyond what the fit can weigh: "
              "their weights, 1/sigma², outrun double precision");
    const std::optional<double> none;
    EXPECT_EQ(
        errorOf(
            {{"L", none, 36800, 1e-200}, {"L", none, 36850, 1e-200}, {"R", none, 36821, 1e-200}}),
        "the runs' sigmas (1e-200 steps) lie beyond what the fit can weigh: their weights, "
        "1/sigma², outrun double precision");
}

} // namespace
