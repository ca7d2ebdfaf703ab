// Reading focus runs: every delimiter, headers, comments and line endings, N.I.N.A. reports
// plain, in their envelope and with "NaN" values, from the committed fixtures and from texts;
// and readings written as delimited text read back as they were.

#include "runfile/delimited_writer.h"
#include "runfile/error.h"
#include "runfile/run_file.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using runfile::Format;

struct Expected {
    double position;
    double width;
    std::optional<double> error;
    std::size_t line;
};

void expectReadings(const runfile::RunFile &run, const std::vector<Expected> &expected)
{
    ASSERT_EQ(run.readings.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("reading " + std::to_string(i));
        EXPECT_EQ(run.readings[i].position, expected[i].position);
        EXPECT_EQ(run.readings[i].width, expected[i].width);
        EXPECT_EQ(run.readings[i].error, expected[i].error);
        EXPECT_EQ(run.readings[i].line, expected[i].line);
    }
}

runfile::RunFile fixture(const std::string &name)
{
    return runfile::parseRun(runfile::readInput(VFOCUS_FIXTURES_DIR "/" + name));
}

// The fixtures' run: positions 37000 to 38500 in steps of 150.
const std::vector<double> fixtureWidths{7.914, 6.495, 5.07,  3.725, 2.636, 2.054,
                                        2.51,  3.623, 4.824, 6.203, 7.688};

TEST(RunFile, DelimitedFixturesOfEveryDelimiterReadAlike)
{
    struct Case {
        const char *file;
        std::size_t firstLine;
        std::size_t blankAfter; ///< readings before a blank line, or 0
    };
    for (const Case &row : {Case{"run-comma.csv", 3, 0}, Case{"run-semicolon.csv", 2, 0},
                            Case{"run-tab.tsv", 2, 5}, Case{"run-spaces.txt", 2, 0}}) {
        SCOPED_TRACE(row.file);
        const runfile::RunFile run = fixture(row.file);
        EXPECT_EQ(run.format, Format::delimited);
        EXPECT_FALSE(run.report);
        EXPECT_TRUE(run.warnings.empty());
        ASSERT_EQ(run.readings.size(), fixtureWidths.size());
        for (std::size_t i = 0; i < fixtureWidths.size(); ++i) {
            const std::size_t skipped = row.blankAfter != 0 && i >= row.blankAfter ? 1 : 0;
            EXPECT_EQ(run.readings[i].position, 37000 + 150 * static_cast<double>(i));
            EXPECT_EQ(run.readings[i].width, fixtureWidths[i]);
            EXPECT_EQ(run.readings[i].line, row.firstLine + i + skipped);
        }
    }
    EXPECT_EQ(fixture("run-comma.csv").readings[5].error, 0.09);
}

TEST(RunFile, DelimitedTextsRead)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<Expected> readings;
    };
    const std::vector<Case> cases{
        {"CRLF and a byte-order mark",
         "\xEF\xBB\xBFpos,w\r\n1,2\r\n3,4\r\n",
         {{1, 2, {}, 2}, {3, 4, {}, 3}}},
        {"comments and blank lines anywhere",
         "\n# a run\n1,2\n\n  # more\n3,4\n",
         {{1, 2, {}, 3}, {3, 4, {}, 6}}},
        {"no header", "1,2\n3,4", {{1, 2, {}, 1}, {3, 4, {}, 2}}},
        {"header of a comma-decimal file", "Position;FWHM\n1;2,5\n", {{1, 2.5, {}, 2}}},
        {"semicolon with points, commas and errors",
         "1.5;2,5;0,1\n-3;4.25;0.2\n",
         {{1.5, 2.5, 0.1, 1}, {-3, 4.25, 0.2, 2}}},
        {"spaces around comma cells", " 1 , 2 , 0.5 \n", {{1, 2, 0.5, 1}}},
        {"trailing delimiters pad rows", "1,2,,\n3,4,0.5,\n", {{1, 2, {}, 1}, {3, 4, 0.5, 2}}},
        {"runs of spaces", "  1    2\t\n3 4  0.5\n", {{1, 2, {}, 1}, {3, 4, 0.5, 2}}},
        {"tabs with spaces in cells", "1 \t 2\n", {{1, 2, {}, 1}}},
        {"exponents and fractional positions",
         "1e3,2.5E-1\n1000.25,.5\n",
         {{1000, 0.25, {}, 1}, {1000.25, 0.5, {}, 2}}},
        {"the delimiter comes from the first reading, not the header",
         "position width\n1,2\n",
         {{1, 2, {}, 2}}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const runfile::RunFile run = runfile::parseRun(row.text);
        EXPECT_EQ(run.format, Format::delimited);
        expectReadings(run, row.readings);
    }
}

TEST(RunFile, NinaReportsPlainAndInTheirEnvelopeReadAlike)
{
    for (const char *file : {"nina-report.json", "nina-envelope.json"}) {
        SCOPED_TRACE(file);
        const runfile::RunFile run = fixture(file);
        EXPECT_EQ(run.format, Format::ninaReport);
        ASSERT_EQ(run.readings.size(), 13u);
        EXPECT_EQ(run.readings[0].position, 4000);
        EXPECT_EQ(run.readings[0].width, 6.9027);
        EXPECT_EQ(run.readings[0].error, 0.1739);
        EXPECT_EQ(run.readings[12].position, 4240);
        EXPECT_TRUE(run.warnings.empty());
        ASSERT_TRUE(run.report);
        EXPECT_EQ(run.report->position, 4138);
        EXPECT_EQ(run.report->fitting, "TRENDHYPERBOLIC");
    }
    // Each reading is named by the line of its Position.
    EXPECT_EQ(fixture("nina-report.json").readings[3].line, 42u);
    EXPECT_EQ(fixture("nina-envelope.json").readings[3].line, 43u);
}

TEST(RunFile, NaNValuesInAReportAreSkippedAndNamed)
{
    const runfile::RunFile run = fixture("nina-nan.json");
    ASSERT_EQ(run.readings.size(), 12u);
    EXPECT_EQ(run.readings[2].position, 4060); // 4040 was skipped
    EXPECT_FALSE(run.readings[8].error);       // 4180 kept, without its error
    ASSERT_EQ(run.warnings.size(), 2u);
    EXPECT_EQ(run.warnings[0].text, "MeasurePoints[2].Value is NaN; the reading is skipped");
    EXPECT_EQ(run.warnings[0].line, 38u);
    EXPECT_EQ(run.warnings[1].text,
              "MeasurePoints[9].Error is NaN; the reading is kept without a width error");
    EXPECT_EQ(run.warnings[1].line, 74u);
}

TEST(RunFile, ReportsRead)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<Expected> readings;
        std::optional<double> reportPosition;
        std::optional<std::string> fitting;
    };
    const std::vector<Case> cases{
        {"one line, no error, other keys ignored",
         R"({"Extra":{"MeasurePoints":1},"MeasurePoints":[{"Position":10.5,"Value":2,"Note":[1]}]})",
         {{10.5, 2, {}, 1}},
         {},
         {}},
        {"lines of each point",
         "{\n\"MeasurePoints\": [\n{\"Position\": 1,\n\"Value\": 2},\n"
         "{\"Value\": 4, \"Position\": 3}]}",
         {{1, 2, {}, 3}, {3, 4, {}, 5}},
         {},
         {}},
        {"a NaN best focus",
         R"({"MeasurePoints":[],"CalculatedFocusPoint":{"Position":"NaN"},)"
         R"("Fitting":"HYPERBOLIC"})",
         {},
         {},
         "HYPERBOLIC"},
        {"the envelope's report, not its own keys",
         R"({"Response":{"MeasurePoints":[{"Position":1,"Value":2,"Error":0.5}],)"
         R"("CalculatedFocusPoint":{"Position":7}},"Success":true})",
         {{1, 2, 0.5, 1}},
         7,
         {}},
        {"told from text by content, after white space", "  \n {\"MeasurePoints\":[]}", {}, {}, {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const runfile::RunFile run = runfile::parseRun(row.text);
        EXPECT_EQ(run.format, Format::ninaReport);
        expectReadings(run, row.readings);
        ASSERT_TRUE(run.report);
        EXPECT_EQ(run.report->position, row.reportPosition);
        EXPECT_EQ(run.report->fitting, row.fitting);
    }
}

// Values whose shortest form is long, tiny or has an exponent, with an error and without.
TEST(RunFile, WrittenReadingsReadBackExactly)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<Expected> written{{37450, 3.725, 0.065, 2},
                                        {0.1 + 0.2, 1.0 / 3, std::nullopt, 3},
                                        {-1e300, 1e-300, tiny, 4},
                                        {-0.0, std::numeric_limits<double>::max(), 0, 5}};
    std::string text = std::string(runfile::delimitedHeader) + "\n";
    for (const Expected &reading : written)
        text += runfile::delimitedLine({reading.position, reading.width, reading.error, 0}) + "\n";
    EXPECT_EQ(runfile::delimitedLine({37450, 3.725, std::nullopt, 0}), "37450,3.725");
    expectReadings(runfile::parseRun(text), written);
}

} // namespace
