// Reading focus runs: every delimiter, headers, comments and line endings, N.I.N.A. reports
// plain, in their envelope and with "NaN" values, from the committed fixtures and from texts;
// and readings written as delimited text read back as they were.

#include "runfile/delimited_writer.h"
#include "runfile/run_file.h"
#include "runfile/runfile_error.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using runfile::Format;

struct Expected {
    double position;
    double width;
    std::optional<double> error;
    std::size_t line;
};

/// That `run`'s first readings are `expected`, and that it has `count` in all (as many as
/// expected when 0).
template <typename Run>
void expectReadings(const Run &run, const std::vector<Expected> &expected, std::size_t count = 0)
{
    // Stops before the loop could index past the readings. It returns only from this helper, so
    // the calling test goes on. With a count of 7 and one expected reading, only the first of the
    // seven is compared; with nothing expected and no count, the run must be empty.
    ASSERT_EQ(run.readings.size(), count != 0 ? count : expected.size());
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
    return runfile::readRun(VFOCUS_FIXTURES_DIR "/" + name);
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
    // What a comma means depends on the delimiter. Where semicolons delimit, it is a decimal
    // point, so 1;2,5 is width 2.5, and points may stand in the same file; where commas delimit,
    // the empty cell in 1,2,, is a missing error. Cells after the third do not matter, be they
    // padding, empty or a quoted name with a comma in it. A line ended by CRLF counts once, and a
    // byte-order mark does not hide the header.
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
        {"runs of spaces", "  1    2   0.1\t\n3 4  0.5\n", {{1, 2, 0.1, 1}, {3, 4, 0.5, 2}}},
        {"tabs with spaces in cells", "1 \t 2\n", {{1, 2, {}, 1}}},
        {"exponents and fractional positions",
         "1e3,2.5E-1\n1000.25,.5\n",
         {{1000, 0.25, {}, 1}, {1000.25, 0.5, {}, 2}}},
        {"a header naming more columns: those after the width's error are not read",
         "position,width,error,stars,temperature,file\n9300,15.9,0.19,48,12.5,a.fits\n"
         "9400,13.5,0.08,61,,\"b,c.fits\"\n",
         {{9300, 15.9, 0.19, 2}, {9400, 13.5, 0.08, 3}}},
        {"the delimiter comes from the first reading, not the header",
         "position width\n1,2\n",
         {{1, 2, {}, 2}}},
        {"a measuring program's columns after the first three",
         "position,width,error,stars,temperature,file\n"
         "1000,5.1,0.2,35,3.4,frames/M31_L_0001.fits\n"
         "1100,4.25,0.15,41,3.3,frames/M31_L_0002.fits\n"
         "1200,3.5,,12,3.3,\n",
         {{1000, 5.1, 0.2, 2}, {1100, 4.25, 0.15, 3}, {1200, 3.5, {}, 4}}},
        {"a header naming more columns than the readings give",
         "position,width,error,stars,temperature,file\n1000,5\n1100,4\n",
         {{1000, 5, {}, 2}, {1100, 4, {}, 3}}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const runfile::RunFile run = runfile::parseRun(row.text);
        EXPECT_EQ(run.format, Format::delimited);
        expectReadings(run, row.readings);
    }
}

// Files far longer than the pieces they are read in, so that lines and JSON tokens are cut at
// the pieces' ends: read from the file, they read as their text does, up to a limit of exactly
// their size.
TEST(RunFile, LongFilesReadAsTheirText)
{
    std::string lines = "# generated\nposition,width,error\n";
    std::string report = "{\"MeasurePoints\": [";
    for (int i = 0; i < 20000; ++i) {
        // The same strings go into both texts, so that they hold the same run: for i = 8 position
        // 10008.1 and width 1.500000. Widths are multiples of 1/16, which six decimals write out
        // in full.
        const std::string position = std::to_string(10000 + i) + "." + std::to_string(i % 7);
        const std::string width = std::to_string(1 + (i % 97) * 0.0625);
        lines += position + "," + width + ",0.125\n";
        report += std::string(i == 0 ? "" : ",") + "\n  {\"Position\": " + position +
                  ", \"Value\": " + width + ", \"Error\": 0.125}";
    }
    report += "]}\n";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "vfocus-run-file-test.txt";
    for (const std::string *text : {&lines, &report}) {
        // The unnamed stream is closed at the end of this statement, so the whole text is written
        // before readRun opens the file. Binary mode keeps each newline one byte, so the file's
        // size is text->size(), on which the limit below rests.
        std::ofstream(path, std::ios::binary) << *text;
        const runfile::RunFile fromText = runfile::parseRun(*text);
        runfile::Limits exact;
        // The limit is inclusive: a file of just this many bytes is still read, and a limit one
        // byte lower, further down, refuses the same file.
        exact.bytes = text->size();
        const runfile::RunFile fromFile = runfile::readRun(path.string(), exact);
        ASSERT_EQ(fromFile.readings.size(), 20000u);
        ASSERT_EQ(fromText.readings.size(), 20000u);
        for (std::size_t i = 0; i < fromText.readings.size(); ++i) {
            EXPECT_EQ(fromFile.readings[i].position, fromText.readings[i].position);
            EXPECT_EQ(fromFile.readings[i].width, fromText.readings[i].width);
            EXPECT_EQ(fromFile.readings[i].line, fromText.readings[i].line);
        }
        EXPECT_EQ(fromFile.readings.back().line, text == &lines ? 20002u : 20001u);
        exact.bytes = text->size() - 1;
        try {
            runfile::readRun(path.string(), exact);
            ADD_FAILURE() << "a byte beyond the limit was read";
        } catch (const runfile::Error &error) {
            EXPECT_EQ(error.message(), "the file is larger than " + std::to_string(exact.bytes) +
                                           " bytes, the most vfocus-fit reads");
        }
    }
    std::filesystem::remove(path);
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
    // The report's points are 20 apart. Without the one at 4040, index 2, each later reading moves
    // down by one: 4060 becomes readings[2] and 4180, MeasurePoints[9], becomes readings[8].
    ASSERT_EQ(run.readings.size(), 12u);
    EXPECT_EQ(run.readings[2].position, 4060); // 4040 was skipped
    EXPECT_FALSE(run.readings[8].error);       // 4180 kept, without its error
    // The index in a warning is that in the report's own array, not in run.readings, so it still
    // finds the point in the file. A point without a width is no reading, but one without an error
    // is.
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
        // Empty both when the report gives no focus point and when its position is "NaN"; the
        // report itself is there in either case.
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
        {"the envelope's report, not the keys before it",
         R"({"Fitting":"A","Response":{"Fitting":"B","MeasurePoints":[]}})",
         {},
         {},
         "B"},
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

// Values whose shortest form is long, tiny or has an exponent, with an error and without, and
// readings none of which has one.
TEST(RunFile, WrittenReadingsReadBackExactly)
{
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<Expected> withErrors{{37450, 3.725, 0.065, 2},
                                           {0.1 + 0.2, 1.0 / 3, std::nullopt, 3},
                                           {-1e300, 1e-300, tiny, 4},
                                           {-0.0, std::numeric_limits<double>::max(), 0, 5}};
    const std::vector<Expected> withoutErrors{{1, 2, std::nullopt, 2},
                                              {1e-5, 123456789.125, std::nullopt, 3},
                                              {-7, 5e-324, std::nullopt, 4}};
    for (const std::vector<Expected> *written : {&withErrors, &withoutErrors}) {
        const bool errors = written == &withErrors;
        std::string text = runfile::delimitedHeader(errors) + "\n";
        // The 0 at the end is the reading's line, which does not appear in the text; the line that
        // comes back is counted while reading.
        for (const Expected &reading : *written)
            text += runfile::delimitedLine({reading.position, reading.width, reading.error, 0},
                                           errors) +
                    "\n";
        SCOPED_TRACE(text);
        expectReadings(runfile::parseRun(text), *written);
    }
    // With an error column, a reading without an error keeps its empty cell, hence the comma at
    // the end; without the column there is no third cell at all.
    EXPECT_EQ(runfile::delimitedLine({37450, 3.725, std::nullopt, 0}, true), "37450,3.725,");
    EXPECT_EQ(runfile::delimitedLine({37450, 3.725, std::nullopt, 0}, false), "37450,3.725");
}

// The logs of a night: every run, in the order they start, with what the log tells of it.
struct ExpectedRun {
    std::size_t line;
    // Compared as text: a report's time keeps its seven decimals and its offset, and a delimited
    // file, which tells no time, gives an empty one.
    std::string time;
    std::string filter;
    std::optional<double> temperature;
    bool completed;
    // How many readings were kept. The KStars focus log gives results alone, so it is 0 there even
    // for a completed run.
    std::size_t readings;
    // Empty for a run that did not complete, and also for a delimited file, whose run counts as
    // completed but has no result.
    std::optional<double> resultPosition;
    std::size_t notes;
};

TEST(RunFile, LogsOfANightGiveEveryRun)
{
    struct Case {
        const char *file;
        Format format;
        std::vector<ExpectedRun> runs;
        std::vector<std::size_t> warningLines;
    };
    const std::vector<Case> cases{
        {"night.analyze",
         Format::ekosAnalyze,
         {{5, "2026-12-18T21:31:00.000", "L", 4.1, true, 7, 36850, 1},
          {10, "2026-12-18T22:00:00.000", "Ha", 3.6, false, 2, {}, 1},
          {12, "2026-12-18T22:03:30.000", "Ha", 3.3, true, 8, 30010, 0},
          {14, "2026-12-18T23:00:00.000", "L", 2.9, true, 6, 36690, 0}},
         {16}},
        {"focus.log",
         Format::kstarsFocusLog,
         {{2, "2026-12-18T21:36:50.000", "L", 4.1, true, 0, 36850, 0},
          {3, "2026-12-18T22:10:00.000", "Ha", 3.3, true, 0, 30010, 0},
          {4, "2026-12-18T23:05:00.000", "L", 2.9, true, 0, 36690, 0},
          {5, "2026-12-19T01:40:12.000", "L", 1.8, true, 0, 36610, 0}},
         {}},
        {"ccdciel-session.log",
         Format::ccdcielLog,
         {{3, "2026-12-18T22:10:00.020", "", 4.5, true, 6, 31740, 0},
          {18, "2026-12-19T00:30:00.010", "", {}, false, 1, {}, 0}},
         {}},
        {"run-tab.tsv", Format::delimited, {{2, "", "", {}, true, 11, {}, 0}}, {}},
        {"nina-envelope.json",
         Format::ninaReport,
         {{2, "2026-12-18T22:41:07.1234567+01:00", "OIII", 3.4, true, 13, 4138, 0}},
         {}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.file);
        const runfile::RunLog log =
            runfile::readRuns(VFOCUS_FIXTURES_DIR "/" + std::string(row.file));
        EXPECT_EQ(log.format, row.format);
        ASSERT_EQ(log.runs.size(), row.runs.size());
        for (std::size_t i = 0; i < row.runs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            const runfile::FocusRun &run = log.runs[i];
            const ExpectedRun &want = row.runs[i];
            EXPECT_EQ(run.number, i + 1);
            EXPECT_EQ(run.line, want.line);
            EXPECT_EQ(run.time, want.time);
            EXPECT_EQ(run.filter, want.filter);
            EXPECT_EQ(run.temperature, want.temperature);
            EXPECT_EQ(run.completed, want.completed);
            EXPECT_EQ(run.readings.size(), want.readings);
            // A missing result and a result without a position both come out empty here, and both
            // match an empty resultPosition.
            EXPECT_EQ(run.result ? run.result->position : std::nullopt, want.resultPosition);
            EXPECT_EQ(run.notes.size(), want.notes);
        }
        std::vector<std::size_t> warningLines;
        for (const fit::Note &warning : log.warnings)
            warningLines.push_back(warning.line);
        EXPECT_EQ(warningLines, row.warningLines);
    }
}

// A rig of two focusers: KStars brackets the focuser's name before the position.
TEST(RunFile, KStarsFocusersBracketedBeforeThePositionAreTheRunsTrains)
{
    const runfile::RunLog log = runfile::readRuns(VFOCUS_FIXTURES_DIR "/two-focusers-focus.log");
    ASSERT_EQ(log.runs.size(), 6u);
    // The names come without their brackets, and the two focusers take turns, so a name carried
    // over from the run before would show.
    const std::vector<std::pair<std::string, double>> expected{
        {"DeepSkyDad AF3 A", 49718}, {"ZWO EAF", 45402},          {"DeepSkyDad AF3 A", 49761},
        {"ZWO EAF", 45455},          {"DeepSkyDad AF3 A", 49805}, {"ZWO EAF", 45497}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("run " + std::to_string(i + 1));
        EXPECT_EQ(log.runs[i].train, expected[i].first);
        EXPECT_EQ(log.runs[i].result->position, expected[i].second);
    }
    EXPECT_EQ(log.runs[3].filter, "Ha");
    EXPECT_EQ(log.runs[0].temperature, 23.8);
    // A log of one focuser names none.
    EXPECT_EQ(runfile::readRuns(VFOCUS_FIXTURES_DIR "/focus.log").runs[0].train, "");
    try {
        // The header makes this a KStars log. With the bracket left open, the name and the
        // position cannot be told apart, so the message quotes the cell up to its comma. Unlike a
        // position of nan, which spoils only its run, this refuses the whole text.
        runfile::parseRuns("date, time, position, temperature, filter, HFR, altitude\n"
                           "2026-08-13, 21:55:36, [ZWO EAF 45402, 23.8, L, 1.267, 53.8\n");
        ADD_FAILURE() << "an unclosed bracket was read";
    } catch (const runfile::Error &error) {
        EXPECT_EQ(error.message(),
                  "'[ZWO EAF 45402' opens a focuser's name with '[' and does not close it");
        EXPECT_EQ(error.line(), 2u);
    }
}

// CCDciel's layout since 2018 (a level number after the time) and its messages in the languages
// it writes them in: every run, its readings, its temperature in either unit, and a run that
// ended in an error or was canceled as not completed.
TEST(RunFile, CcdcielLogsOfLevelsAndLanguagesGiveEveryRun)
{
    struct Case {
        const char *file;
        std::vector<ExpectedRun> runs;
        std::vector<Expected> firstReadings;
    };
    const std::vector<Case> cases{
        {"ccdciel-levels-en.log",
         {{4, "2026-07-20T22:10:00.020", "", 12.3, true, 5, 31740, 0},
          {17, "2026-07-21T00:30:00.010", "", {}, false, 1, {}, 0}},
         {{30900, 6.9, {}, 6}, {31200, 5.1, {}, 8}}},
        {"ccdciel-levels-fr.log",
         {{2, "2026-07-20T22:10:00.020", "", 12.277777777777779, true, 3, 31420, 0},
          {10, "2026-07-21T00:30:00.010", "", {}, false, 1, {}, 0},
          {14, "2026-07-21T01:30:00.010", "", {}, false, 1, {}, 0}},
         {{30900, 6.9, {}, 4}, {31200, 5.1, {}, 6}}},
        {"ccdciel-levels-de.log",
         {{2, "2026-07-20T22:10:00.020", "", 11.8, true, 3, 31420, 0},
          {10, "2026-07-21T00:30:00.010", "", {}, false, 1, {}, 0}},
         {{30900, 6.9, {}, 4}, {31200, 5.1, {}, 6}}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.file);
        const runfile::RunLog log =
            runfile::readRuns(VFOCUS_FIXTURES_DIR "/" + std::string(row.file));
        EXPECT_EQ(log.format, Format::ccdcielLog);
        EXPECT_TRUE(log.warnings.empty());
        ASSERT_EQ(log.runs.size(), row.runs.size());
        for (std::size_t i = 0; i < row.runs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            const runfile::FocusRun &run = log.runs[i];
            const ExpectedRun &want = row.runs[i];
            EXPECT_EQ(run.line, want.line);
            EXPECT_EQ(run.time, want.time);
            // A converted temperature may differ in its last digits, so two values are compared
            // with a small tolerance. Otherwise at least one is missing, and comparing the
            // optionals passes only if both are.
            if (want.temperature && run.temperature)
                EXPECT_DOUBLE_EQ(*run.temperature, *want.temperature);
            else
                EXPECT_EQ(run.temperature, want.temperature);
            EXPECT_EQ(run.completed, want.completed);
            EXPECT_EQ(run.readings.size(), want.readings);
            EXPECT_EQ(run.result ? run.result->position : std::nullopt, want.resultPosition);
        }
        expectReadings(log.runs[0], row.firstReadings, row.runs[0].readings);
    }
}

// Spanish and Italian, whose catalogues leave some messages in English: a run that completes
// and one that ends in an error, in each.
TEST(RunFile, CcdcielMessagesInSpanishAndItalian)
{
    struct Words {
        const char *language, *start, *move, *reading, *finish, *error;
    };
    for (const Words &words :
         {Words{"Spanish", "Autoenfoque inicia curva-V", "Enfocador movido a",
                "Autoenfoque en ejecución, hfd=", "Autoenfoque finalizó,", "Error del autoenfoque"},
          Words{"Italian", "Inizio autofocus con curva dinamica", "Focuser move to",
                "Autofocus running, hfd=", "Autofocus finished,", "Errore autofocus"}}) {
        SCOPED_TRACE(words.language);
        std::string text = "2026-07-20T21:40:02.114  CCDciel 0.9.84-3260 Linux 64bit\n";
        // Adds one log line to text, which it holds by reference. The time and the level 3 stay
        // the same throughout, so the runs can be told apart by their messages alone.
        const auto line = [&](const std::string &message) {
            text += "2026-07-20T22:10:00.020 3: " + message + "\n";
        };
        for (int run = 0; run < 2; ++run) {
            line(words.start);
            for (int k = 0; k < 3; ++k) {
                line("Focuser ZWO EAF: " + std::string(words.move) + " " +
                     std::to_string(31000 + 300 * k));
                // Gives hfd 4, 3 and 4 at 31000, 31300 and 31600, so the narrowest reading is at
                // the position that the finish line reports.
                line(words.reading + std::to_string(3 + (k - 1) * (k - 1)) + " peak:1.0 snr:9.0");
            }
            line(run == 0 ? std::string(words.finish) + " POS=31300 HFD=3 PEAK:1.0 SNR:9.0 TEMP:7.5"
                          : std::string(words.error));
        }
        const runfile::RunLog log = runfile::parseRuns(text);
        ASSERT_EQ(log.runs.size(), 2u);
        EXPECT_TRUE(log.runs[0].completed);
        EXPECT_EQ(log.runs[0].readings.size(), 3u);
        EXPECT_EQ(log.runs[0].temperature, 7.5);
        EXPECT_EQ(log.runs[0].result->position, 31300);
        EXPECT_FALSE(log.runs[1].completed);
        // The error ends the run but does not take away the readings measured before it.
        EXPECT_EQ(log.runs[1].readings.size(), 3u);
        EXPECT_TRUE(log.warnings.empty());
    }
}

// A file taken for a log but holding no run is not a night of none.
TEST(RunFile, ALogWithoutARunIsAnError)
{
    struct Case {
        const char *name;
        std::string text;
        std::string message;
    };
    // The Ekos row does have a run that starts, but a run without an end is left out, so none
    // remains. Beside other runs this is only a warning, as in night.analyze; here it is the
    // error.
    const std::vector<Case> cases{
        {"CCDciel, its messages not those of an autofocus run",
         "2026-07-20T21:40:02.114  CCDciel 0.9.84-3260 Linux 64bit\n"
         "2026-07-20T21:40:09.530 1: Focuser ZWO EAF: Focuser connected\n",
         "the file is a CCDciel log in which no autofocus run is found"},
        {"Ekos, its one run never ended",
         "AnalyzeStartTime,2026-12-18 21:30:00.000,CET\nAutofocusStarting,60.000,L,4.2\n",
         "the file is an Ekos Analyze log in which no autofocus run is found"},
        {"KStars, its header alone", "date, time, position, temperature, filter, HFR, altitude\n",
         "the file is a KStars focus log in which no autofocus run is found"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        try {
            runfile::parseRuns(row.text);
            ADD_FAILURE() << "a log without a run was read";
        } catch (const runfile::Error &error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
    try {
        runfile::readRuns(VFOCUS_FIXTURES_DIR "/ccdciel-no-run.log");
        ADD_FAILURE() << "a log without a run was read";
    } catch (const runfile::Error &error) {
        EXPECT_EQ(error.message(), "the file is a CCDciel log in which no autofocus run is found");
    }
}

// One point that is not a number (a nan weight, an inf value) spoils its run, not the file.
TEST(RunFile, APointThatIsNotANumberLeavesOnlyItsRunUnusable)
{
    const runfile::RunLog log = runfile::readRuns(VFOCUS_FIXTURES_DIR "/nan-point.analyze");
    ASSERT_EQ(log.runs.size(), 3u);
    EXPECT_FALSE(log.runs[0].unusable);
    EXPECT_FALSE(log.runs[2].unusable);
    EXPECT_FALSE(log.runs[2].readings.empty());
    const runfile::FocusRun &spoiled = log.runs[1];
    ASSERT_TRUE(spoiled.unusable);
    // The message counts points from 1, so point 3 is the third, and quotes the point as the log
    // writes it, with position, width and weight first. Only the weight is nan here, and that is
    // enough to spoil the run.
    EXPECT_EQ(spoiled.unusable->text,
              "point 3 '49600|2.191|nan|0' of the AutofocusComplete line holds a value that is "
              "not a number; the run cannot be used");
    EXPECT_EQ(spoiled.unusable->line, 7u);
    // The points before the bad one are dropped too, so that no part of the run is left to fit.
    EXPECT_TRUE(spoiled.readings.empty());
    EXPECT_FALSE(spoiled.result);
    try {
        // The second argument is an index from 0, so 1 is the spoiled run in the middle. Asking
        // for it throws an error with the text and line of the run's unusable note.
        runfile::runToFit(log, 1);
        ADD_FAILURE() << "an unusable run was taken to fit";
    } catch (const runfile::Error &error) {
        EXPECT_EQ(error.message(), spoiled.unusable->text);
        EXPECT_EQ(error.line(), 7u);
    }
    for (const char *value : {"inf", "-inf", "nan"}) {
        SCOPED_TRACE(value);
        // The value stands in the width of the second point. The log's only run is unusable but
        // still listed, so this is not the error of a log without a run.
        const runfile::RunLog one =
            runfile::parseRuns("AnalyzeStartTime,2026-12-18 21:30:00.000,CET\n"
                               "AutofocusComplete,410.000,4.1,1,,L,100|3.5|4|0|200|" +
                               std::string(value) + "|4|0|300|3.1|4|0,1,,,Focuser\n");
        EXPECT_TRUE(one.runs[0].unusable);
    }
}

// Every log spoils a run, and only that run, by the same rule: CCDciel's readings, moves and
// result, a KStars focus log's position and HFR, a N.I.N.A. report's infinities. N.I.N.A.'s
// "NaN", its way of writing a value it did not measure, stays a skipped reading.
TEST(RunFile, EveryLogLeavesARunWithAPointThatIsNotANumberUnusable)
{
    // The report's third point is {"Position": 4040, "Value": 5.2807, "Error": 0.266}.
    const auto reading = [](const std::string &field, const std::string &text) {
        // Reads the whole report and swaps the first occurrence of field for text. The field has
        // to be spelled as in the file: if it is not found, find gives npos and replace throws
        // std::out_of_range.
        std::ifstream file(VFOCUS_FIXTURES_DIR "/nina-report.json");
        std::string report((std::istreambuf_iterator<char>(file)), {});
        return report.replace(report.find(field), field.size(), text);
    };
    // Three runs, one to a line. A bad position or HFR spoils its run because the two make up the
    // result; the temperature is no part of it.
    const std::string focusLog = "date, time, position, temperature, filter, HFR, altitude\n"
                                 "2026-12-18, 21:02:10, [ZWO EAF] nan, 3.1, L, 1.92, 31.0\n"
                                 "2026-12-18, 22:02:10, 36900, 3.0, L, inf, 31.0\n"
                                 "2026-12-18, 23:02:10, 36950, nan, L, 1.90, 31.0\n";
    const auto ccdciel = [] {
        std::ifstream file(VFOCUS_FIXTURES_DIR "/ccdciel-nan.log");
        return std::string((std::istreambuf_iterator<char>(file)), {});
    }();
    // Works on a copy and changes only the first run's finish line, so the runs that
    // ccdciel-nan.log spoils by itself stay spoiled in that row as well.
    const auto ccdcielResult = [&](const std::string &result) {
        std::string log = ccdciel;
        const std::string finish = "POS=31740 HFD=2.4";
        return log.replace(log.find(finish), finish.size(), result);
    };
    // The line and the message expected of a spoiled run. The words after the point are the same
    // for every log, so the table gives only what differs.
    const auto nan = [](std::size_t line, const std::string &point) {
        return std::optional<std::pair<std::size_t, std::string>>(
            {line, point + " holds a value that is not a number; the run cannot be used"});
    };
    const std::optional<std::pair<std::size_t, std::string>> usable;
    struct Case {
        const char *name;
        std::string text;
        // One entry for each run of the log, in order; an empty one means that the run can be
        // used.
        std::vector<std::optional<std::pair<std::size_t, std::string>>> runs;
    };
    // A report's spoiled point is named by its index and the same line, 36, whether its Value or
    // its Error is infinite. The last row changes that same Value to "NaN", and the run stays
    // usable. In CCDciel a move to nan is reported together with the hfd measured there, so the
    // message holds both.
    const std::vector<Case> cases{
        {"CCDciel hfd=nan, hfd=inf and a move to nan",
         ccdciel,
         {usable, nan(19, "the reading '31200, hfd=nan'"), nan(27, "the reading 'nan, hfd=7.1'"),
          usable}},
        {"CCDciel POS=nan",
         ccdcielResult("POS=nan HFD=2.4"),
         {nan(14, "the result 'POS=nan HFD=2.4'"), nan(19, "the reading '31200, hfd=nan'"),
          nan(27, "the reading 'nan, hfd=7.1'"), usable}},
        {"KStars position nan and HFR inf; a nan temperature spoils nothing",
         focusLog,
         {nan(2, "the result '[ZWO EAF] nan, 1.92'"), nan(3, "the result '36900, inf'"), usable}},
        {"N.I.N.A. Infinity",
         reading("\"Value\": 5.2807", "\"Value\": \"Infinity\""),
         {nan(36, "MeasurePoints[2]")}},
        {"N.I.N.A. -Infinity error",
         reading("\"Error\": 0.266", "\"Error\": \"-Infinity\""),
         {nan(36, "MeasurePoints[2]")}},
        {"N.I.N.A. NaN", reading("\"Value\": 5.2807", "\"Value\": \"NaN\""), {usable}},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        // Declared outside the macro because the log is needed after the check. One bad point must
        // not throw, or the good runs beside it would be lost too.
        runfile::RunLog log;
        ASSERT_NO_THROW(log = runfile::parseRuns(row.text));
        ASSERT_EQ(log.runs.size(), row.runs.size());
        for (std::size_t i = 0; i < row.runs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            const runfile::FocusRun &run = log.runs[i];
            if (!row.runs[i]) {
                EXPECT_FALSE(run.unusable);
                EXPECT_TRUE(run.result);
                continue;
            }
            ASSERT_TRUE(run.unusable);
            EXPECT_EQ(run.unusable->line, row.runs[i]->first);
            EXPECT_EQ(run.unusable->text, row.runs[i]->second);
            // What rests on the points goes, the notes and the result included, but the run stays
            // in the log with its temperature.
            EXPECT_TRUE(run.readings.empty());
            EXPECT_TRUE(run.notes.empty());
            EXPECT_FALSE(run.result);
            EXPECT_TRUE(run.temperature);
        }
    }
}

// A N.I.N.A. report's AutoFocuserName names the routine that ran ("NINA", or a plugin's), not
// the focuser, and no field of the report names one: its run names no train.
TEST(RunFile, NinaReportsNameNoTrain)
{
    // "ZWO EAF" is the telling one: a KStars log names a focuser just so, and yet in this field it
    // gives no train.
    for (const char *routine : {"NINA", "Hocus Focus", "ZWO EAF"}) {
        SCOPED_TRACE(routine);
        const runfile::RunLog log = runfile::parseRuns(
            std::string("{\"AutoFocuserName\": \"") + routine +
            "\", \"StarDetectorName\": \"NINA\", \"MeasurePoints\": "
            "[{\"Position\": 100, \"Value\": 3.5}, {\"Position\": 200, \"Value\": 2.5}]}");
        ASSERT_EQ(log.runs.size(), 1u);
        EXPECT_EQ(log.runs[0].train, "");
    }
}

// Ekos measures once more where it settles: its check of its result, not a twelfth reading. An
// aborted run settled nowhere, and all its points are readings.
TEST(RunFile, EkosSettlePointIsItsResultNotAReading)
{
    std::string points;
    // Eleven points from 49218 to 50218, 100 apart, whose widths fall from 2.3 to 1.3 at k = 5 and
    // rise to 2.3 again, so the narrowest is at 49718. The point added after them is at 49718 once
    // more, with width 1.267.
    for (int k = 0; k < 11; ++k)
        points += std::to_string(49218 + 100 * k) + "|" +
                  std::to_string(1.3 + 0.2 * std::abs(k - 5)) + "|68.868|0|";
    const runfile::RunLog log = runfile::parseRuns(
        "AnalyzeStartTime,2026-08-13 21:30:00.000,CEST\n"
        "AutofocusStarting,60.000,L,23.8,1,,Primary\n"
        "AutofocusComplete,410.000,23.8,1,,L," +
        points +
        "49718|1.267|68.868|0,1,,R²=0.99,Primary\n"
        "AutofocusStarting,600.000,L,23.8,1,,Primary\n"
        "AutofocusAborted,700.000,23.8,1,,L,49218|2.3|68.868|0|49318|2.1|68.868|0,1,20,,"
        "Primary\n");
    ASSERT_EQ(log.runs.size(), 2u);
    const runfile::FocusRun &completed = log.runs[0];
    // The twelfth point becomes the result and is not counted here, and no note is made of it. The
    // result takes that point's own width, 1.267, not the 1.3 measured at the same position
    // before.
    EXPECT_EQ(completed.readings.size(), 11u);
    EXPECT_EQ(completed.readings[10].position, 50218);
    ASSERT_TRUE(completed.result);
    EXPECT_EQ(completed.result->position, 49718);
    EXPECT_EQ(completed.result->width, 1.267);
    EXPECT_EQ(completed.result->measuredBy, "Ekos");
    EXPECT_TRUE(completed.notes.empty());
    // Both points of the aborted run stay; taking off the last one, as for a completed run, would
    // lose a reading.
    EXPECT_EQ(log.runs[1].readings.size(), 2u);
    EXPECT_FALSE(log.runs[1].result);
}

TEST(RunFile, AnalyzeRunsKeepTheirWeightsAndLeaveOutWhatEkosFlagged)
{
    const runfile::RunLog log = runfile::readRuns(VFOCUS_FIXTURES_DIR "/night.analyze");
    ASSERT_EQ(log.runs.size(), 4u);
    EXPECT_EQ(log.runs[0].timeZone, "CET");
    // Weights are inverse variances: 96.869 is an error of 0.1016.
    expectReadings(log.runs[0], {{36200, 5.08, 1 / std::sqrt(96.869), 7}}, 7);
    EXPECT_EQ(log.runs[0].result->width, 1.901);
    // The seven readings counted above are those left after this one was taken out.
    EXPECT_EQ(log.runs[0].notes[0].text,
              "the reading at position 37400 is one Ekos marked as an outlier; it is left out");
    // A width of -1.000 marks one that was not measured; the note quotes it as the log writes it.
    EXPECT_EQ(log.runs[1].notes[0].text,
              "the reading at position 30900 has no measured width (-1.000); it is left out");
    EXPECT_EQ(log.runs[1].notes[0].line, 11u);
    // Unweighted, and the older form of pairs.
    expectReadings(log.runs[2], {{29400, 4.683, {}, 13}}, 8);
    expectReadings(log.runs[3], {{36100, 4.779, {}, 15}}, 6);
    EXPECT_EQ(log.warnings[0].text,
              "the autofocus run that starts here has no end in the log; it is left out");
    const runfile::RunLog ccdciel = runfile::readRuns(VFOCUS_FIXTURES_DIR "/ccdciel-session.log");
    // The position a backlash move goes to, not the detour.
    expectReadings(ccdciel.runs[0], {{30900, 6.9, {}, 5}, {31200, 5.1, {}, 7}}, 6);
    EXPECT_EQ(ccdciel.runs[0].result->width, 2.4);
}

TEST(RunFile, ALogOfOneRunIsFittedAsAnyRun)
{
    const runfile::RunFile file = runfile::parseRun(
        "AnalyzeStartTime,2026-12-18 21:30:00.000,CET\n"
        "AutofocusStarting,60.000,L,4.2,1,,Focuser\n"
        "AutofocusComplete,410.000,4.1,1,,L,100|3.5|4|0|200|2.5|4|0|300|3.1|4|0|210|2.4|4|0,1,,,"
        "Focuser\n");
    EXPECT_EQ(file.format, Format::ekosAnalyze);
    expectReadings(file, {{100, 3.5, 0.5, 3}, {200, 2.5, 0.5, 3}, {300, 3.1, 0.5, 3}});
    // For a log, too, report holds the run's own result: here the settle point, whose position is
    // none of the readings'.
    EXPECT_EQ(file.report->position, 210);
}

} // namespace
