// Files of every format far longer than the 64 KiB pieces they are read in, so that what a
// reader keeps from early lines (a header's columns, a start time, a focuser's last move, a
// report's keys) is used after the piece it was read from has been refilled many times: read
// from the file, every run reads as it does from the text held whole, and the last run has
// every column its line gives.

#include "runfile/run_file.h"

#include <gtest/gtest.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using runfile::Format;

/// The shortest text that reads back as `value`.
std::string numberText(double value)
{
    // The shortest form of a double needs at most 24 characters, so 32 are enough. to_chars writes
    // no terminating zero, which is why the string is built from two pointers. It picks the
    // shorter of plain and exponent notation and prefers plain on a tie: 30000 stays "30000", but
    // 100000 would become "1e+05".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string twoDigits(std::size_t value)
{
    // Pads on the left only below 10: 7 gives "07" and 12 gives "12".
    return (value < 10 ? "0" : "") + std::to_string(value);
}

/// A time `seconds` after 2026-12-18 00:00:00, as the logs write its parts; within the month.
struct Clock {
    std::string date;
    std::string time;
    // The clock counts whole seconds, so the milliseconds are fixed at zero.
    std::string iso() const { return date + "T" + time + ".000"; }
};

Clock clockAt(std::size_t seconds)
{
    // Nothing carries into January, so the argument must stay below 14 days, 1,209,600 s. The
    // largest one used is the KStars log's 60 * 9999 = 599,940 s, which gives the 24th at
    // 22:39:00.
    const std::size_t day = 18 + seconds / 86400;
    const std::size_t inDay = seconds % 86400;
    return {"2026-12-" + twoDigits(day), twoDigits(inDay / 3600) + ":" +
                                             twoDigits(inDay / 60 % 60) + ":" +
                                             twoDigits(inDay % 60)};
}

const char *const filters[] = {"L", "Ha", "OIII"};

double temperatureOf(std::size_t run)
{
    // Runs from 4 down to -3.875 and starts again every 64 runs, so negative values occur too.
    // Steps of 0.125 are exact in binary, so the tests can compare temperatures for equality.
    return 4 - static_cast<double>(run % 64) * 0.125;
}

struct Reading {
    double position;
    double width;
    std::optional<double> error;
    // The line of the log that gives the reading, counted from 1.
    std::size_t line;
};

/// What the last run of a long log holds, and how many runs come before it.
struct LastRun {
    // Counts the last run too, so it is also the number that run must carry.
    std::size_t runs;
    std::size_t line;
    std::string time;
    std::string timeZone;
    std::string filter;
    std::optional<double> temperature;
    std::size_t readings;
    // Empty for a log that records results without the points behind them.
    std::optional<Reading> lastReading;
    std::optional<double> resultPosition;
    std::optional<double> resultWidth;
    std::optional<std::string> fitting;
};

struct LongLog {
    const char *name;
    Format format;
    std::string text;
    LastRun last;
};

// 10,000 readings of a measuring program, with the columns after the first three it writes.
LongLog delimitedLog()
{
    constexpr std::size_t count = 10000;
    std::string text = "position,width,error,stars,temperature,file\n";
    for (std::size_t i = 0; i < count; ++i)
        text += std::to_string(20000 + i) + "," +
                numberText(1 + static_cast<double>(i % 97) * 0.0625) + ",0.125," +
                std::to_string(30 + i % 20) + ",3.5,\"frames/M31_L_" + std::to_string(i) +
                ".fits\"\n";
    const std::size_t i = count - 1;
    return {"delimited text",
            Format::delimited,
            text,
            {1,
             2,
             "",
             "",
             "",
             {},
             count,
             Reading{20000.0 + i, 1 + (i % 97) * 0.0625, 0.125, count + 1},
             {},
             {},
             {}}};
}

// A report of 8,000 points with its keys both before the points and after them.
LongLog ninaReport()
{
    constexpr std::size_t count = 8000;
    std::string text = "{\n\"Filter\": \"OIII\",\n\"MeasurePoints\": [\n";
    // The separator goes before every point but the first, since JSON allows no comma after the
    // last one. This puts each point on a line of its own.
    for (std::size_t i = 0; i < count; ++i)
        text += std::string(i == 0 ? "" : ",\n") + "{\"Position\": " + std::to_string(4000 + i) +
                ", \"Value\": " + numberText(2 + static_cast<double>(i % 31) * 0.25) +
                ", \"Error\": 0.0625}";
    text += "\n],\n\"CalculatedFocusPoint\": {\"Position\": 4138},\n"
            "\"Fitting\": \"TRENDHYPERBOLIC\",\n\"Temperature\": 3.4,\n"
            "\"Timestamp\": \"2026-12-18T22:41:07.1234567+01:00\"\n}\n";
    const std::size_t i = count - 1;
    return {"a N.I.N.A. report",
            Format::ninaReport,
            text,
            {1,
             1,
             "2026-12-18T22:41:07.1234567+01:00",
             "",
             "OIII",
             3.4,
             count,
             Reading{4000.0 + i, 2 + (i % 31) * 0.25, 0.0625, 4 + i},
             4138,
             {},
             "TRENDHYPERBOLIC"}};
}

// 3,000 runs of eight points and the one Ekos settles on, a guiding line between each start and
// end, every 200 s from the start time the log gives on its third line.
LongLog ekosAnalyzeLog()
{
    constexpr std::size_t count = 3000;
    std::string text = "#KStars version 3.7.5. Analyze log version 1.0.\n\n"
                       "AnalyzeStartTime,2026-12-18 21:30:00.000,CET\n";
    for (std::size_t run = 0; run < count; ++run) {
        const std::size_t start = 60 + 200 * run;
        const std::string filter = filters[run % 3];
        const double centre = 30000 + static_cast<double>(run % 500);
        std::string points;
        // Positions run from centre - 400 to centre + 300 and the width is least, 1, at k = 4. The
        // last point therefore has the width 1 + 9 * 0.25 = 3.25.
        for (int k = 0; k < 8; ++k)
            points += numberText(centre + 100 * (k - 4)) + "|" +
                      numberText(1 + (k - 4) * (k - 4) * 0.25) + "|16|0|";
        // The ninth point, without a closing separator, repeats the centre. It is expected as the
        // run's result and not as a reading, so the run has eight readings.
        points += numberText(centre) + "|1|16|0";
        // The start is written half a degree warmer than the end. The last run expects the end's
        // temperature, so a reader that kept the start's would fail.
        text += "AutofocusStarting," + std::to_string(start) + ".000," + filter + "," +
                numberText(temperatureOf(run) + 0.5) + ",1,,Focuser\n";
        // Belongs to no focus run, but takes a line: a run's points are two lines below its start.
        text += "GuideStats," + std::to_string(start + 100) +
                ".250,0.412,-0.207,35,-20,41.300,102.000,1\n";
        text += "AutofocusComplete," + std::to_string(start + 150) + ".000," +
                numberText(temperatureOf(run)) + ",1,," + filter + "," + points +
                ",1,,R2 0.997,Focuser\n";
    }
    const std::size_t run = count - 1;
    const std::size_t line = 4 + 3 * run;
    // The start offset is 599,860 s, or 6 days 22:37:40; added to 21:30 on the 18th it gives
    // 20:07:40 on the 25th. The error of 0.25 is one over the square root of the 16 written with
    // each point.
    return {"an Ekos Analyze log",
            Format::ekosAnalyze,
            text,
            // 60 + 200 * 2999 s after 21:30 on the 18th.
            {count,
             line,
             "2026-12-25T20:07:40.000",
             "CET",
             filters[run % 3],
             temperatureOf(run),
             8,
             Reading{30000.0 + run % 500 + 300, 3.25, 0.25, line + 2},
             30000.0 + run % 500,
             1,
             {}}};
}

// 10,000 runs, one a minute.
LongLog kstarsFocusLog()
{
    constexpr std::size_t count = 10000;
    std::string text = "date, time, position, temperature, filter, HFR, altitude\n";
    for (std::size_t run = 0; run < count; ++run) {
        const Clock clock = clockAt(60 * run);
        text += clock.date + ", " + clock.time + ", " + std::to_string(36000 + run % 700) + ", " +
                numberText(temperatureOf(run)) + ", " + filters[run % 3] + ", " +
                numberText(1.5 + static_cast<double>(run % 16) * 0.125) + ", 45.2\n";
    }
    const std::size_t run = count - 1;
    return {"a KStars focus log",
            Format::kstarsFocusLog,
            text,
            {count,
             count + 1,
             clockAt(60 * run).iso(),
             "",
             filters[run % 3],
             temperatureOf(run),
             0,
             {},
             36000.0 + run % 700,
             1.5 + (run % 16) * 0.125,
             {}}};
}

// 1,000 runs of seven readings, one a minute; the position of each reading is the line before.
LongLog ccdcielLog()
{
    constexpr std::size_t count = 1000;
    const auto stamp = [](std::size_t seconds) { return clockAt(seconds).iso() + "  "; };
    std::string text = stamp(0) + "CCDciel 0.9.91-3312 Linux 64bit\n";
    for (std::size_t run = 0; run < count; ++run) {
        // Second 0 belongs to the program's opening line, so the runs start at second 60. In each,
        // the last reading comes 40 s after the start and the end 50 s after it, so times never
        // run backwards into the next run.
        const std::size_t start = 60 * (run + 1);
        const double centre = 31000 + static_cast<double>(run % 400);
        text += stamp(start) + "Autofocus start Vcurve\n";
        for (std::size_t k = 0; k < 7; ++k) {
            const double step = static_cast<double>(k) - 3;
            // A reading's line carries no position, so the reader has to remember this one until
            // the width arrives. The first move of each run has more text after the number.
            text += stamp(start + 1 + 6 * k) + "Focuser Simulator: Focuser move to " +
                    numberText(centre + 150 * step) + (k == 0 ? " + 150 backlash" : "") + "\n";
            text += stamp(start + 4 + 6 * k) +
                    "Autofocus running, hfd=" + numberText(2 + step * step * 0.5) +
                    " peak:1180.0 snr:28.4\n";
        }
        text += stamp(start + 50) + "Autofocus finished, POS=" + numberText(centre) +
                " HFD=2 PEAK:4820.0 SNR:101.6 TEMP:" + numberText(temperatureOf(run)) + "\n";
    }
    const std::size_t run = count - 1;
    const std::size_t line = 2 + 16 * run;
    const double centre = 31000.0 + run % 400;
    return {"a CCDciel log",
            Format::ccdcielLog,
            text,
            {count,
             line,
             clockAt(60 * (run + 1)).iso(),
             "",
             "",
             temperatureOf(run),
             7,
             Reading{centre + 450, 6.5, {}, line + 14},
             centre,
             2,
             {}}};
}

void expectSameRun(const runfile::FocusRun &run, const runfile::FocusRun &want)
{
    EXPECT_EQ(run.number, want.number);
    EXPECT_EQ(run.line, want.line);
    EXPECT_EQ(run.time, want.time);
    EXPECT_EQ(run.timeZone, want.timeZone);
    EXPECT_EQ(run.filter, want.filter);
    EXPECT_EQ(run.temperature, want.temperature);
    EXPECT_EQ(run.completed, want.completed);
    // A failed ASSERT leaves only this function, before the loop could index past the shorter
    // list; the caller goes on.
    ASSERT_EQ(run.readings.size(), want.readings.size());
    for (std::size_t i = 0; i < run.readings.size(); ++i) {
        EXPECT_EQ(run.readings[i].position, want.readings[i].position);
        EXPECT_EQ(run.readings[i].width, want.readings[i].width);
        EXPECT_EQ(run.readings[i].error, want.readings[i].error);
        EXPECT_EQ(run.readings[i].line, want.readings[i].line);
    }
    // Both must have a result or neither, so that testing one is enough before both are read
    // below.
    ASSERT_EQ(run.result.has_value(), want.result.has_value());
    if (run.result) {
        EXPECT_EQ(run.result->position, want.result->position);
        EXPECT_EQ(run.result->width, want.result->width);
        EXPECT_EQ(run.result->fitting, want.result->fitting);
    }
    // Only the number of notes is compared, not their text.
    EXPECT_EQ(run.notes.size(), want.notes.size());
}

TEST(LongLogs, EveryReaderKeepsWhatItReadPastItsBuffer)
{
    for (const LongLog &row :
         {delimitedLog(), ninaReport(), ekosAnalyzeLog(), kstarsFocusLog(), ccdcielLog()}) {
        SCOPED_TRACE(row.name);
        // Several refills of the buffer, not one.
        ASSERT_GT(row.text.size(), 4u << 16);
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() /
            ("vfocus-long-logs-test-" + std::to_string(static_cast<int>(row.format)));
        // The unnamed stream closes the file at the end of the statement, so all of it is on disk
        // before readRuns opens it.
        std::ofstream(path, std::ios::binary) << row.text;
        const runfile::RunLog fromFile = runfile::readRuns(path.string());
        // Removed before any result is checked, so a failed assertion leaves no file behind.
        std::filesystem::remove(path);
        const runfile::RunLog fromText = runfile::parseRuns(row.text);

        EXPECT_EQ(fromFile.format, row.format);
        EXPECT_TRUE(fromFile.warnings.empty());
        // Both counts are asserted because the loop indexes both lists by the first one's size,
        // and back() below needs at least one run.
        ASSERT_EQ(fromFile.runs.size(), row.last.runs);
        ASSERT_EQ(fromText.runs.size(), row.last.runs);
        for (std::size_t i = 0; i < fromFile.runs.size(); ++i) {
            SCOPED_TRACE("run " + std::to_string(i + 1));
            expectSameRun(fromFile.runs[i], fromText.runs[i]);
            // Stops after the first run that differs instead of reporting thousands. HasFailure
            // covers the whole test, so once a format has failed, later ones compare only their
            // first run here.
            if (HasFailure())
                break;
        }

        // An error that both ways of reading share passes the comparison above; the values worked
        // out beside each generated log catch it for the last run.
        const runfile::FocusRun &run = fromFile.runs.back();
        const LastRun &want = row.last;
        EXPECT_EQ(run.number, want.runs);
        EXPECT_EQ(run.line, want.line);
        EXPECT_EQ(run.time, want.time);
        EXPECT_EQ(run.timeZone, want.timeZone);
        EXPECT_EQ(run.filter, want.filter);
        EXPECT_EQ(run.temperature, want.temperature);
        EXPECT_TRUE(run.completed);
        ASSERT_EQ(run.readings.size(), want.readings);
        // Skipped for the KStars log, whose runs have no readings: back() on an empty vector is
        // undefined.
        if (want.lastReading) {
            EXPECT_EQ(run.readings.back().position, want.lastReading->position);
            EXPECT_EQ(run.readings.back().width, want.lastReading->width);
            EXPECT_EQ(run.readings.back().error, want.lastReading->error);
            EXPECT_EQ(run.readings.back().line, want.lastReading->line);
        }
        // A missing result and a result without a position both become nullopt, so one expected
        // value covers both.
        EXPECT_EQ(run.result ? run.result->position : std::nullopt, want.resultPosition);
        EXPECT_EQ(run.result ? run.result->width : std::nullopt, want.resultWidth);
        EXPECT_EQ(run.result ? run.result->fitting : std::nullopt, want.fitting);
    }
}

} // namespace
