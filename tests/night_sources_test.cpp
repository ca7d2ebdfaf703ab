// vfocus-night's sources: a folder of N.I.N.A. reports read as one source, the same night as the
// list of its reports, and what a folder that cannot be used is told.

#include "vfocus_night/night_report.h"
#include "vfocus_night/night_sources.h"
#include "vfocus_night/run_clock.h"

#include "plot/clock_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Checks that a folder of N.I.N.A. reports reads as the same night as the list of its reports, and
// that a path that cannot be used ends in a message naming it. nightOf passes sources through
// readSource to nightReport; messageOf turns the error readSource throws into text. The fixtures
// are only read: a test that needs a changed folder builds it in a ScratchFolder from copies,
// editing the JSON as text. The run clock's tests work on literal times.
const std::string fixtures = VFOCUS_FIXTURES_DIR;
const std::string folder = fixtures + "/nina-night";

/// A folder of its own for one test, removed with it.
class ScratchFolder {
public:
    ScratchFolder()
        : path_(fs::temp_directory_path() /
                ("night-sources-" + std::to_string(std::random_device()())))
    {
        fs::create_directory(path_);
    }
    ~ScratchFolder() { fs::remove_all(path_); }
    // A copy would remove the folder a second time, perhaps while the first owner still uses it.
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;

    std::string path() const { return path_.string(); }
    std::string file(const std::string &name) const { return (path_ / name).string(); }
    void write(const std::string &name, const std::string &text) const
    {
        std::ofstream(path_ / name) << text;
    }
    void copy(const std::string &from, const std::string &name) const
    {
        fs::copy_file(from, path_ / name);
    }

private:
    fs::path path_;
};

// Gives an empty string for a file that cannot be opened; the edits below then search for text
// that is not there, and erase or replace throws out_of_range instead of going on.
std::string textOf(const std::string &file)
{
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), {}};
}

night::NightReport nightOf(const std::vector<std::string> &sources)
{
    std::vector<night::Source> read;
    for (const std::string &source : sources)
        read.push_back(vfocus_night::readSource(source));
    return night::nightReport(std::move(read), fit::Model::hyperbola, std::nullopt);
}

std::string messageOf(const std::string &source)
{
    try {
        vfocus_night::readSource(source);
    } catch (const cli::SourceError &error) {
        return error.message() + " (line " + std::to_string(error.line()) + ")";
    }
    return "nothing was thrown";
}

TEST(NightSources, AFolderOfReportsIsTheNightOfTheListOfThem)
{
    const night::Source source = vfocus_night::readSource(folder);
    // Its notes.txt is passed over; the reports come in time order, which neither their names
    // nor their clocks give: R-1's 23:05 at +01:00 is before L-2's 22:30 in UTC.
    ASSERT_EQ(source.runs.size(), 3u);
    // By name L-2 would come second, and by the bare clock it would come before R-1; in UTC R-1 is
    // at 22:05:41, ahead of 22:30.
    EXPECT_EQ(source.runs[0].source, folder + "/L-1.json");
    EXPECT_EQ(source.runs[1].source, folder + "/R-1.json");
    EXPECT_EQ(source.runs[2].source, folder + "/L-2.json");
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(source.runs[i].number, i + 1);
    EXPECT_EQ(source.runs[1].filter, "R");
    EXPECT_EQ(source.runs[1].temperature, 4.0);
    EXPECT_EQ(source.runs[1].time, "2026-12-18T23:05:41.0020000+01:00");

    const night::NightReport fromFolder = nightOf({folder});
    const night::NightReport fromList =
        nightOf({folder + "/L-1.json", folder + "/R-1.json", folder + "/L-2.json"});
    EXPECT_EQ(vfocus_night::nightText(fromFolder), vfocus_night::nightText(fromList));
    EXPECT_EQ(vfocus_night::nightJson(fromFolder), vfocus_night::nightJson(fromList));
    // Two reports that both failed could also be equal, so the night must have a fit with a
    // coefficient.
    ASSERT_TRUE(fromFolder.night && fromFolder.night->temperatureCoefficient);
}

TEST(NightSources, ReportsInNameOrderWhenOneHasNoTime)
{
    const ScratchFolder scratch;
    scratch.copy(folder + "/L-1.json", "L-1.json");
    scratch.copy(folder + "/L-2.json", "L-2.json");
    std::string untimed = textOf(folder + "/R-1.json");
    const std::size_t stamp = untimed.find("\"Timestamp\"");
    // The length runs from the key to the newline inclusive, so the member's comma goes with it
    // and the JSON stays valid.
    untimed.erase(stamp, untimed.find('\n', stamp) + 1 - stamp);
    scratch.write("R-1.json", untimed);
    // A report's hidden copy and a folder named like a report are not the night's.
    scratch.copy(folder + "/L-1.json", ".L-1.json");
    fs::create_directory(scratch.file("old.json"));

    const night::Source source = vfocus_night::readSource(scratch.path());
    ASSERT_EQ(source.runs.size(), 3u);
    EXPECT_EQ(source.runs[0].source, scratch.file("L-1.json"));
    EXPECT_EQ(source.runs[1].source, scratch.file("L-2.json"));
    EXPECT_EQ(source.runs[2].source, scratch.file("R-1.json"));
    EXPECT_FALSE(source.runs[2].time);
}

TEST(NightSources, AFolderThatCannotBeReadIsNamedWithTheFileAtFault)
{
    const ScratchFolder empty;
    EXPECT_EQ(messageOf(empty.path()),
              empty.path() +
                  ": the folder holds no N.I.N.A. autofocus report (a file ending in .json) "
                  "(line 0)");
    const ScratchFolder notes;
    notes.write("notes.txt", "1000,5\n1100,4\n1200,3\n");
    EXPECT_EQ(messageOf(notes.path()),
              notes.path() +
                  ": the folder holds no N.I.N.A. autofocus report (a file ending in .json) "
                  "(line 0)");

    const ScratchFolder bad;
    bad.copy(folder + "/L-1.json", "L-1.json");
    // The edit keeps the JSON valid: the 9 characters of the key, colon and space give way to a
    // word, and the old number becomes the value of a new key, Was. The error is then about the
    // value, not the syntax.
    std::string broken = textOf(folder + "/R-1.json");
    // The first measure point's width is a word.
    broken.replace(broken.find("\"Value\": ", broken.find("MeasurePoints")), 9,
                   "\"Value\": \"wide\", \"Was\": ");
    bad.write("R-1.json", broken);
    const std::string before = broken.substr(0, broken.find("wide"));
    const std::size_t line =
        static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n')) + 1;
    EXPECT_EQ(messageOf(bad.path()),
              bad.file("R-1.json") + ":" + std::to_string(line) +
                  ": MeasurePoints[0].Value is \"wide\", not a number (line " +
                  std::to_string(line) + ")");

    const ScratchFolder readings;
    readings.copy(folder + "/L-1.json", "L-1.json");
    // The ending counts in any case, so this file is taken for a report, and its content refuses
    // the whole folder, the good L-1.json included.
    readings.write("run.JSON", "1000,5\n1100,4\n1200,3\n");
    EXPECT_EQ(messageOf(readings.path()),
              readings.file("run.JSON") +
                  ": is not a N.I.N.A. autofocus report, and a folder is read for the reports in "
                  "it (line 0)");

    EXPECT_EQ(messageOf(fixtures + "/no-such-folder/run.csv"),
              fixtures + "/no-such-folder/run.csv: cannot open the file: No such file or "
                         "directory (line 0)");
}

TEST(RunClock, ReadsTheTimesTheSourcesWrite)
{
    struct Case {
        const char *time;
        double clockSeconds;
        std::optional<double> utcOffset;
        const char *zone;
    };
    // 2026-12-18 00:00 is day 20805 from 1970-01-01.
    const double day = 20805 * 86400.0;
    // clockSeconds is the clock as written, not UTC: 22:41:07 is 81667 s into the day with +01:00
    // and with Z alike. An offset of 0 is a known one; a zone name or nothing leaves it unset.
    const Case cases[] = {
        {"2026-12-18T22:41:07.1234567+01:00", day + 81667.1234567, 3600, ""},
        {"2026-12-18T22:41:07Z", day + 81667, 0, ""},
        {"2026-12-18T22:41-0530", day + 81660, -19800, ""},
        {"2026-12-18 21:30:00.000 CET", day + 77400, std::nullopt, "CET"},
        {"2026-12-18T21:02:10.000", day + 75730, std::nullopt, ""},
    };
    for (const Case &c : cases) {
        const std::optional<vfocus_night::RunClock> clock = vfocus_night::readRunClock(c.time);
        ASSERT_TRUE(clock) << c.time;
        // Near 1.8e9 s doubles lie about 2.4e-7 apart, too coarse to hold the seventh decimal
        // exactly.
        EXPECT_NEAR(clock->clockSeconds, c.clockSeconds, 1e-6) << c.time;
        EXPECT_EQ(clock->utcOffset, c.utcOffset) << c.time;
        EXPECT_EQ(clock->zoneName, c.zone) << c.time;
    }
    for (const char *notATime : {"", "2026-12-18", "2026-02-30T10:00", "2026-12-18T24:00",
                                 "2026-12-18T10:00:00.", "2026-12-18T10:00+1", "yesterday"})
        EXPECT_FALSE(vfocus_night::readRunClock(notATime)) << notATime;
    EXPECT_EQ(plot::dateText(day + 86399), "2026-12-18");
    // Before 1970 the day must round down: -1 / 86400 cut towards zero would give 1970-01-01.
    EXPECT_EQ(plot::dateText(-1), "1969-12-31");
}

} // namespace
