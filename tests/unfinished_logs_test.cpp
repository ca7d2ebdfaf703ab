// Logs read while their program still writes them: a last line without its line end that
// cannot be read whole (it does not parse, it is cut inside the word that names its kind, or it
// ends in or before a value read from it) is the unfinished part of a run, which is kept as not
// completed, or is left out; the runs before it stand. The same line with its line end is read
// as any other line: an error when it does not parse.

#include "runfile/location.h"
#include "runfile/run_file.h"
#include "runfile/runfile_error.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// What a case expects of one run in the parsed log. `line` is the line on which the run starts,
// and `readings` is compared with the number of readings, not with their values.
struct RunSeen {
    std::size_t line;
    bool completed;
    std::size_t readings;
};

// Text and line are both compared exactly, so a reworded message in the reader must be reworded in
// the constants below as well.
struct Warning {
    std::string text;
    std::size_t line;
};

// One cut log and its two expected outcomes: `runs` and `warnings` for the text as it stands,
// `errorWithLineEnd` for the same text with a line end added.
struct TornLog {
    const char *name;
    /// The log, its last line without a line end.
    std::string text;
    // In log order, as run i is also expected to carry the number i + 1.
    std::vector<RunSeen> runs;
    std::vector<Warning> warnings;
    /// What reading the log with a line end after its last line says, "" when it reads.
    std::string errorWithLineEnd;
};

const std::string ofRun = "the last line is unfinished (no line end); the autofocus run it "
                          "belongs to is taken as not completed";
// Expected where the cut line cannot be given to one open run: none is open, or two are.
const std::string leftOut = "the last line is unfinished (no line end); it is left out";
// Reported at the line where the run starts. It concerns a run whose lines are whole but which
// never ends, so no part of it is kept.
const std::string noEnd =
    "the autofocus run that starts here has no end in the log; it is left out";

// Gives one finished run as two lines, the end 300 seconds after the start. The points come in
// groups of four numbers, at positions 100, 200, 300 and 200 again; the cases expect three
// readings of these four groups.
std::string analyzeRun(int start)
{
    return "AutofocusStarting," + std::to_string(start) + ".000,L,4.2,1,,Focuser\n" +
           "AutofocusComplete," + std::to_string(start + 300) +
           ".000,4.1,1,,L,100|3.5|4|0|200|2.5|4|0|300|3.1|4|0|200|2.4|4|0,1,,R2 0.997,Focuser\n";
}

// Four runs on lines 4 to 11, and the start of a fifth on line 12.
const std::string analyzeRuns = "#KStars version 3.7.5. Analyze log version 1.0.\n\n"
                                "AnalyzeStartTime,2026-12-18 21:30:00.000,CET\n" +
                                analyzeRun(60) + analyzeRun(360) + analyzeRun(660) +
                                analyzeRun(960);
// Built from the constant above it. Constants in one file are initialised in the order written, so
// each has to stay below those it uses.
const std::string analyzeStarted = analyzeRuns + "AutofocusStarting,1260.000,L,2.5,1,,Focuser\n";
const std::vector<RunSeen> analyzeEarlier{{4, true, 3}, {6, true, 3}, {8, true, 3}, {10, true, 3}};

// Takes the vector by value, so the shared lists of earlier runs stay as they are while a case
// adds its own last run.
std::vector<RunSeen> with(std::vector<RunSeen> runs, RunSeen more)
{
    runs.push_back(more);
    return runs;
}

// Four runs on lines 2 to 5.
const std::string kstarsRuns = "date, time, position, temperature, filter, HFR, altitude\n"
                               "2026-12-18, 21:36:50, 36850, 4.1, L, 1.901, 38.2\n"
                               "2026-12-18, 22:10:00, 30010, 3.3, Ha, 1.901, 44.7\n"
                               "2026-12-18, 23:05:00, 36690, 2.9, L, 1.901, 52.0\n"
                               "2026-12-19, 01:40:12, 36610, 1.8, L, 1.955, 61.4\n";
// Each row of this log is a whole run in itself, so its line is the row's own and it has no
// readings.
const std::vector<RunSeen> kstarsEarlier{{2, true, 0}, {3, true, 0}, {4, true, 0}, {5, true, 0}};

// A run on lines 2 to 9, and a second from line 10 with one reading and a move after it.
const std::string ccdcielFinished =
    "2026-12-18T20:55:02.114  CCDciel 0.9.91-3312 Linux 64bit\n"
    "2026-12-18T22:10:00.020  Autofocus start Vcurve\n"
    "2026-12-18T22:10:00.350  Focuser Simulator: Focuser move to 30900\n"
    "2026-12-18T22:10:06.870  Autofocus running, hfd=6.9 peak:1180.0 snr:28.4\n"
    "2026-12-18T22:10:07.300  Focuser Simulator: Focuser move to 31200\n"
    "2026-12-18T22:10:13.610  Autofocus running, hfd=5.1 peak:1920.0 snr:40.2\n"
    "2026-12-18T22:10:14.020  Focuser Simulator: Focuser move to 31500\n"
    "2026-12-18T22:10:20.450  Autofocus running, hfd=3.2 peak:3310.0 snr:71.9\n"
    "2026-12-18T22:10:40.720  Autofocus finished, POS=31200 HFD=3.2 PEAK:4820.0 SNR:101.6 "
    "TEMP:4.5\n";
const std::string ccdcielRunning =
    ccdcielFinished + "2026-12-19T00:30:00.010  Autofocus start Vcurve\n"
                      "2026-12-19T00:30:00.400  Focuser Simulator: Focuser move to 31500\n"
                      "2026-12-19T00:30:06.900  Autofocus running, hfd=4.4 peak:2010.0 snr:35.6\n"
                      "2026-12-19T00:30:07.200  Focuser Simulator: Focuser move to 31650\n";
// The time stamp alone, without a message: each case adds the part of the message that was written
// before the cut.
const std::string ccdcielLast = "2026-12-19T00:30:13.500  ";

TEST(UnfinishedLogs, ALastLineCutShortLeavesTheRunsBeforeIt)
{
    // The quoted '1' is not the start of 100. It is the fourth field of the cut line, the place
    // where the older line in a case below has its points.
    const std::string pointNotPair =
        "run.log:13: point 1 '1' of the AutofocusComplete line is not position|value";
    // Many rows expect no error once the line end is there: "Focu" reads as a name and "1.9" as a
    // number, though they may be the start of "Focuser" and 1.955. In those rows the missing line
    // end is the sole sign of the cut. Where the cut falls in a part that is not read, such as the
    // altitude, the run counts as completed and no warning is expected.
    const std::vector<TornLog> cases{
        {"Ekos Analyze: in the middle of a number",
         analyzeStarted + "AutofocusComplete,1610.000,4.0,1,,L,100|3.5|4|0|200|2.",
         with(analyzeEarlier, {12, false, 0}),
         {{ofRun, 13}},
         pointNotPair},
        {"Ekos Analyze: after a separator in the points",
         analyzeStarted + "AutofocusComplete,1610.000,4.0,1,,L,100|3.5|4|0|",
         with(analyzeEarlier, {12, false, 0}),
         {{ofRun, 13}},
         pointNotPair},
        {"Ekos Analyze: after a separator, before the focuser",
         analyzeStarted +
             "AutofocusComplete,1610.000,4.0,1,,L,100|3.5|4|0|200|2.5|4|0|300|3.1|4|0,1,",
         with(analyzeEarlier, {12, false, 0}),
         {{ofRun, 13}},
         ""},
        {"Ekos Analyze: in the focuser's name",
         analyzeStarted + "AutofocusComplete,1610.000,4.0,1,,L,100|3.5|4|0|200|2.5|4|0|300|"
                          "3.1|4|0,1,,R2 0.997,Focu",
         with(analyzeEarlier, {12, false, 0}),
         {{ofRun, 13}},
         ""},
        {"Ekos Analyze: in the middle of its kind",
         analyzeStarted + "AutofocusComp",
         with(analyzeEarlier, {12, false, 0}),
         {{ofRun, 13}},
         ""},
        {"Ekos Analyze: a start, which no run has yet",
         analyzeRuns + "AutofocusStarting,1260.0",
         analyzeEarlier,
         {{leftOut, 12}},
         "run.log:12: the AutofocusStarting line is cut short: it has 2 fields, and needs at "
         "least 4"},
        {"Ekos Analyze: an end while two focusers' runs are open",
         analyzeStarted + "AutofocusStarting,1270.000,L,2.5,1,,Focuser 2\n" +
             "AutofocusComplete,1610.000,4.0,1,,L,100|3.",
         analyzeEarlier,
         {{noEnd, 12}, {noEnd, 13}, {leftOut, 14}},
         "run.log:14: point 1 '1' of the AutofocusComplete line is not position|value"},
        {"Ekos Analyze: an older line cut in its title, which is not read",
         analyzeRuns + "AutofocusStarting,1260.000,L,2.5\n" +
             "AutofocusComplete,1610.000,L,100|3.5|200|2.5|300|3.1|200|2.4,,R2 0.9",
         with(analyzeEarlier, {12, true, 3}),
         {},
         ""},
        {"KStars: in the middle of a number",
         kstarsRuns + "2026-12-19, 02:10:00, 366",
         with(kstarsEarlier, {6, false, 0}),
         {{ofRun, 6}},
         "run.log:6: expected 7 columns separated by a comma, as the header names, found 3 in "
         "'2026-12-19, 02:10:00, 366'"},
        {"KStars: after a separator",
         kstarsRuns + "2026-12-19, 02:10:00, 36620, 1.7, L, ",
         with(kstarsEarlier, {6, false, 0}),
         {{ofRun, 6}},
         "run.log:6: expected 7 columns separated by a comma, as the header names, found 6 in "
         "'2026-12-19, 02:10:00, 36620, 1.7, L, '"},
        {"KStars: in the middle of the filter's name",
         kstarsRuns + "2026-12-19, 02:10:00, 36620, 1.7, OI",
         with(kstarsEarlier, {6, false, 0}),
         {{ofRun, 6}},
         "run.log:6: expected 7 columns separated by a comma, as the header names, found 5 in "
         "'2026-12-19, 02:10:00, 36620, 1.7, OI'"},
        {"KStars: in a number that ends the line",
         "date, time, position, temperature, filter, HFR\n"
         "2026-12-19, 01:40:12, 36610, 1.8, L, 1.955\n"
         "2026-12-19, 02:10:00, 36620, 1.7, L, 1.9",
         {{2, true, 0}, {3, false, 0}},
         {{ofRun, 3}},
         ""},
        {"KStars: in the altitude, which is not read",
         kstarsRuns + "2026-12-19, 02:10:00, 36620, 1.7, L, 1.955, 6",
         with(kstarsEarlier, {6, true, 0}),
         {},
         ""},
        {"CCDciel: after a separator",
         ccdcielRunning + ccdcielLast + "Autofocus running, hfd=",
         {{2, true, 3}, {10, false, 1}},
         {{ofRun, 14}},
         "run.log:14: the HFD is empty"},
        {"CCDciel: in the middle of a number",
         ccdcielRunning + ccdcielLast + "Autofocus running, hfd=3.",
         {{2, true, 3}, {10, false, 1}},
         {{ofRun, 14}},
         ""},
        {"CCDciel: in the middle of its message's words",
         ccdcielRunning + ccdcielLast + "Autofocus runn",
         {{2, true, 3}, {10, false, 1}},
         {{ofRun, 14}},
         ""},
        {"CCDciel: in the result",
         ccdcielRunning + ccdcielLast + "Autofocus finished, POS=316",
         {{2, true, 3}, {10, false, 1}},
         {{ofRun, 14}},
         ""},
        {"CCDciel: a move when no run is open",
         ccdcielFinished + "2026-12-19T00:30:00.400  Focuser Simulator: Focuser move to ",
         {{2, true, 3}},
         {{leftOut, 10}},
         "run.log:10: the focuser position is empty"},
        {"CCDciel: a reading whole up to its line end",
         ccdcielRunning + ccdcielLast + "Autofocus running, hfd=3.1 peak:2010.0 snr:35.6",
         {{2, true, 3}},
         {{noEnd, 10}},
         ""},
    };
    for (const TornLog &row : cases) {
        SCOPED_TRACE(row.name);
        // Guards the table itself: a row that ended in a line end would test an ordinary log and
        // say nothing about cut ones.
        ASSERT_FALSE(row.text.ends_with('\n'));
        runfile::RunLog log;
        // A cut last line must not make the whole log fail. If it does, the failure shows the
        // place and message, and the remaining rows are still tried.
        try {
            log = runfile::parseRuns(row.text);
        } catch (const runfile::Error &error) {
            ADD_FAILURE() << runfile::located("run.log", error.line(), error.message());
            continue;
        }
        // The sizes must match before the loop indexes both lists. ASSERT leaves the whole test
        // here, so later rows are not tried after such a failure.
        ASSERT_EQ(log.runs.size(), row.runs.size());
        for (std::size_t i = 0; i < row.runs.size(); ++i) {
            // Adds the run's number to the row's name in a failure, counted from 1 as in the log.
            SCOPED_TRACE("run " + std::to_string(i + 1));
            EXPECT_EQ(log.runs[i].number, i + 1);
            EXPECT_EQ(log.runs[i].line, row.runs[i].line);
            EXPECT_EQ(log.runs[i].completed, row.runs[i].completed);
            EXPECT_EQ(log.runs[i].readings.size(), row.runs[i].readings);
        }
        // Warnings are compared by position, so their order counts: with two open runs, both noEnd
        // warnings come before the one for the cut last line.
        ASSERT_EQ(log.warnings.size(), row.warnings.size());
        for (std::size_t i = 0; i < row.warnings.size(); ++i) {
            EXPECT_EQ(log.warnings[i].text, row.warnings[i].text);
            EXPECT_EQ(log.warnings[i].line, row.warnings[i].line);
        }

        // Stays empty when nothing is thrown, which is how a row says that the ended line reads.
        std::string error;
        try {
            // The result is dropped on purpose, since this second reading is judged by its error
            // alone.
            runfile::parseRuns(row.text + "\n");
        } catch (const runfile::Error &fault) {
            error = runfile::located("run.log", fault.line(), fault.message());
        }
        EXPECT_EQ(error, row.errorWithLineEnd) << "with a line end";
    }
}

// An unfinished run is one the readers' users already list and do not fit.
TEST(UnfinishedLogs, TheUnfinishedRunKeepsWhatItsWholeLinesGive)
{
    const runfile::RunLog analyze = runfile::parseRuns(analyzeStarted + "AutofocusAborted,1610");
    ASSERT_EQ(analyze.runs.size(), 5u);
    // The log starts at 21:30:00 and the run 1260 seconds later, which is 21 minutes: 21:51:00.
    EXPECT_EQ(analyze.runs[4].time, "2026-12-18T21:51:00.000");
    EXPECT_EQ(analyze.runs[4].timeZone, "CET");
    EXPECT_EQ(analyze.runs[4].filter, "L");
    EXPECT_EQ(analyze.runs[4].temperature, 2.5);
    EXPECT_FALSE(analyze.runs[4].result);

    // Here the cut line is the run's only line, yet its date and time are whole fields and still
    // give the run its time. The position, cut at 366, must not become a result.
    const runfile::RunLog kstars = runfile::parseRuns(kstarsRuns + "2026-12-19, 02:10:00, 366");
    ASSERT_EQ(kstars.runs.size(), 5u);
    EXPECT_EQ(kstars.runs[4].time, "2026-12-19T02:10:00.000");
    EXPECT_FALSE(kstars.runs[4].result);

    // POS=31650 is whole, but HFD has no value, so the run gets no result at all rather than half
    // of one.
    const runfile::RunLog ccdciel =
        runfile::parseRuns(ccdcielRunning + ccdcielLast + "Autofocus finished, POS=31650 HFD=");
    ASSERT_EQ(ccdciel.runs.size(), 2u);
    EXPECT_EQ(ccdciel.runs[1].time, "2026-12-19T00:30:00.010");
    // One reading for two moves: the width 4.4 belongs to the move before it, to 31500, while the
    // move to 31650 was never followed by a reading.
    ASSERT_EQ(ccdciel.runs[1].readings.size(), 1u);
    EXPECT_EQ(ccdciel.runs[1].readings[0].position, 31500);
    EXPECT_EQ(ccdciel.runs[1].readings[0].width, 4.4);
    EXPECT_FALSE(ccdciel.runs[1].result);
}

} // namespace
