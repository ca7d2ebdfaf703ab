// Every way a run can be unusable, from the bytes of its file to the message a user reads:
// reading, checking and fitting, as vfocus-fit names them ("run.csv:4: ...").

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "runfile/location.h"
#include "runfile/run_file.h"
#include "runfile/runfile_error.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

// One unusable run and the message it must end in. The table fills the members by position, so a
// row that sets limits also has to write std::nullopt for the path before it, and a new member
// belongs at the end with a default, or the existing rows no longer match.
struct BadRun {
    // Shown when the row fails. It is no test name, since one TEST runs the whole table, so it may
    // hold spaces.
    const char *name;
    // The bytes of the file, which may include NULs. A string made from a plain literal ends at
    // the first NUL, so the rows with NUL bytes pass a length. The UTF-16 literals are also cut
    // into pieces, because \xFE followed by 1 would be read as one longer hexadecimal escape, and
    // \0 followed by 1 as the octal escape \01. Ignored when the row has a path.
    std::string text;
    // Matters only once the text has been read, since the reader is not given it. The number of
    // readings needed depends on it: three readings at 1000, 1100 and 1400 are too few for trend,
    // which has 4 parameters, while the general minimum is 3.
    fit::Model model;
    std::string message;
    /// When set, the run is read from this file instead of `text`.
    std::optional<std::string> path = std::nullopt;
    // Left at the reader's own defaults except in the rows that test a limit, which lower one of
    // them so that a text of a few bytes is enough to pass it.
    runfile::Limits limits = {};
};

/// The message vfocus-fit prints for the run, or "" when it fits.
std::string messageFor(const BadRun &row)
{
    // Stands in front of the message. Without a path it is just a label: parseRun gets the text
    // itself and no run.csv is opened.
    const std::string source = row.path ? *row.path : "run.csv";
    try {
        // Both branches give a RunFile and take the same limits; they differ in where the bytes
        // come from. This step settles what counts as a header, a separator and a decimal mark: in
        // 1100;-2,5 the width is -2,5 since a semicolon separates the cells, but after a tab 2,5
        // is refused. A first line such as 1O00,5.1 must not be passed over as a header.
        const runfile::RunFile file = row.path ? runfile::readRun(*row.path, row.limits)
                                               : runfile::parseRun(row.text, row.limits);
        // The result is dropped, as only a failure is of interest. Reaching the return below gives
        // "", which no row expects, so a run that unexpectedly fits shows up as a mismatch.
        fit::fitModel(row.model, fit::Run(file.readings));
        return "";
    } catch (const runfile::Error &error) {
        // The two kinds of error are caught separately, but both carry a line and a message and
        // are put together in the same way. An exception of another type is not turned into a
        // message: it leaves this function and ends the test before the remaining rows are
        // checked.
        return runfile::located(source, error.line(), error.message());
    } catch (const fit::Error &error) {
        // fit::Run is given the readings and not the text, so a line named by this error has to
        // come from the readings themselves.
        return runfile::located(source, error.line(), error.message());
    }
}

const std::string goodLines = "1000,5\n1100,4\n1200,3\n1300,2.5\n1400,3.1\n";
/// The start of an Ekos Analyze log with a run started on line 2.
const std::string analyzeStart = "AnalyzeStartTime,2026-12-18 21:30:00.000,CET\n"
                                 "AutofocusStarting,60.000,L,4.2,1,,Focuser\n";
const std::string analyzeRun =
    "AutofocusComplete,410.000,4.1,1,,L,100|3.5|4|0|200|2.5|4|0|300|3.1|4|0,1,,,Focuser\n";

// Messages are compared word for word, so a changed wording in reading or fitting has to be
// changed here as well, including numbers such as the 2000 evaluations of the hyperbola fit.
TEST(BadRuns, EachSaysWhatIsWrongAndWhere)
{
    using fit::Model;
    // The rows with a path need a Unix-like system: this one expects the system's own words for a
    // missing file, and another reads /dev/zero, which never ends, so the reader has to stop by
    // itself and must name the NUL byte and not the size.
    const std::string missing = "/nonexistent/run.csv";
    const std::string directory = std::filesystem::temp_directory_path().string();
    // Takes all three limits, so a row lowers one and passes the usual values for the others;
    // otherwise a second limit could be the one reported.
    const auto limited = [](std::uint64_t bytes, std::size_t readings, std::size_t lineBytes) {
        // Filled by position: readings and lineBytes are both std::size_t, so swapping them would
        // still compile and would lower the wrong limit.
        return runfile::Limits{bytes, readings, lineBytes};
    };
    const runfile::Limits usual;
    const std::vector<BadRun> cases{
        {"a cell that is not a number", "position,width\n1000,5\n1100,4\n1200,abc\n", Model::v,
         "run.csv:4: 'abc' is not a number"},
        {"a number with text after it", "1000,5\n1100,4x\n", Model::v,
         "run.csv:2: '4x' is not a number"},
        {"a comma decimal without semicolons", "1000\t2,5\n", Model::v,
         "run.csv:1: '2,5' is not a number"},
        {"a number beyond the double range", "1000,5\n1e999,4\n", Model::v,
         "run.csv:2: '1e999' is out of the range of numbers"},
        {"an empty width", goodLines + "1500,,0.1\n", Model::v, "run.csv:6: the width is empty"},
        {"a width of zero", goodLines + "1500,0\n", Model::v,
         "run.csv:6: the width '0' must be above zero"},
        {"a negative width with a comma decimal", "1000;5\n1100;-2,5\n", Model::v,
         "run.csv:2: the width '-2,5' must be above zero"},
        {"a first line of numbers and a letter O", "1O00,5.1\n1100,4\n", Model::v,
         "run.csv:1: '1O00' is not a number"},
        {"a line without the error the first reading has", "x,w,e\n1000,5,0.1\n1100,4\n", Model::v,
         "run.csv:3: expected 3 columns separated by a comma as in the first reading (line 2), "
         "found 2 in '1100,4'"},
        {"a line with more cells than the header names",
         "position,width,error,stars\n1000,5,0.1,30,x\n", Model::v,
         "run.csv:2: expected at most the 4 columns the header names, separated by a comma, "
         "found more in '1000,5,0.1,30,x'"},
        {"a position alone", goodLines + "1500\n", Model::v,
         "run.csv:6: '1500' has no width: give the position and the width, separated by a "
         "comma"},
        {"four columns", goodLines + "1500,2,0.1,7\n", Model::v,
         "run.csv:6: expected 2 or 3 columns (position, width, width error) separated by a "
         "comma, found more in '1500,2,0.1,7'"},
        {"an empty file", "", Model::v,
         "run.csv: the file is empty: give one reading a line, its position and width (and "
         "optionally the width's error), or a N.I.N.A. autofocus report"},
        {"white space only", " \n\t\r\n", Model::v,
         "run.csv: the file is empty: give one reading a line, its position and width (and "
         "optionally the width's error), or a N.I.N.A. autofocus report"},
        {"a header and comments only", "# run\nposition,width\n", Model::v,
         "run.csv: no readings: the file holds only blank lines, comments or a header; give "
         "one reading a line, its position and width"},
        {"fewer than three readings", "1000,5\n1100,4\n", Model::hyperbola,
         "run.csv: only 2 usable readings; a fit needs at least 3, taken across focus"},
        {"an infinite width", goodLines + "1500,inf\n", Model::v,
         "run.csv:6: the width is inf; every value must be a finite number"},
        {"a position that is not a number", goodLines + "nan,3\n", Model::v,
         "run.csv:6: the position is nan; every value must be a finite number"},
        {"a negative width error", "1000,5,0.1\n1100,4,-0.2\n1200,3,0.1\n", Model::v,
         "run.csv:2: the width error -0.2 is negative; give its size, or leave it out"},
        {"all widths equal", "1000,5\n1100,5\n1200,5\n1300,5\n", Model::v,
         "run.csv: all 4 widths are 5; a fit needs widths that change across focus"},
        {"all positions equal", "1000,5\n1000,4\n1000,3\n", Model::parabola,
         "run.csv: all 3 readings are at position 1000; a fit needs readings taken at "
         "different positions"},
        {"a report without MeasurePoints", R"({"Filter":"L","Fitting":"HYPERBOLIC"})", Model::v,
         "run.csv: the report has no MeasurePoints: vfocus-fit reads N.I.N.A. autofocus reports "
         "(or their {\"Response\": ...} envelope) and lines of position, width and error"},
        {"an envelope carrying an error",
         R"({"Response":"","Error":"No autofocus run",)"
         R"("Success":false})",
         Model::v,
         "run.csv: the report has no MeasurePoints: vfocus-fit reads N.I.N.A. autofocus reports "
         "(or their {\"Response\": ...} envelope) and lines of position, width and error; the "
         "response says: 'No autofocus run'"},
        {"a report that is not JSON", "{\n  \"MeasurePoints\": [\n    {\"Position\": 1,,\n",
         Model::v,
         "run.csv:3: the report is not valid JSON: syntax error while parsing object key - "
         "unexpected ','; expected string literal"},
        {"a report cut short", "{\"MeasurePoints\": [", Model::v,
         "run.csv:1: the report is not valid JSON: syntax error while parsing value - "
         "unexpected end of input; expected '[', '{', or a literal"},
        {"a JSON list", "[1, 2]", Model::v,
         "run.csv:1: the report is a JSON list, not an object: vfocus-fit reads N.I.N.A. "
         "autofocus reports"},
        {"a point without a Value",
         "{\"MeasurePoints\": [\n{\"Position\": 1, \"Value\": 2},\n"
         "{\"Position\": 3}\n]}",
         Model::v, "run.csv:3: MeasurePoints[1] has no Value"},
        {"a Value that is text", "{\"MeasurePoints\": [\n{\"Position\": 1,\n\"Value\": \"2.5\"}]}",
         Model::v, "run.csv:3: MeasurePoints[0].Value is \"2.5\", not a number"},
        {"a point with a second Value",
         "{\"MeasurePoints\": [\n{\"Position\": 1,\n\"Value\": 2,\n\"Value\": 3}]}", Model::v,
         "run.csv:4: MeasurePoints[0] has a second Value; the first is on line 3"},
        {"a second Fitting", "{\"Fitting\": \"TRENDHYPERBOLIC\",\n\"Fitting\": \"HYPERBOLIC\"}",
         Model::v, "run.csv:2: the report has a second Fitting; the first is on line 1"},
        {"MeasurePoints at the root and in a Response",
         "{\"MeasurePoints\": [],\n\"Response\": {\"MeasurePoints\": []}}", Model::v,
         "run.csv:2: the report has a second MeasurePoints; the first is on line 1"},
        {"a negative Error on a line of its own",
         "{\"MeasurePoints\": [\n{\"Position\": 1, \"Value\": 2,\n\"Error\": -0.2}]}", Model::v,
         "run.csv:3: MeasurePoints[0].Error is -0.2; a width error is not negative: give its "
         "size, or leave it out"},
        {"a Value of zero", R"({"MeasurePoints":[{"Position":1,"Value":0}]})", Model::v,
         "run.csv:1: MeasurePoints[0].Value is 0; a width must be above zero"},
        {"MeasurePoints that is no list", R"({"MeasurePoints": {"Position": 1}})", Model::v,
         "run.csv:1: MeasurePoints is not a list of points"},
        {"a point that is no object", R"({"MeasurePoints": [{"Position":1,"Value":2}, 7]})",
         Model::v, "run.csv:1: MeasurePoints[1] is not an object with a Position and a Value"},
        {"NaN leaving too few readings",
         R"({"MeasurePoints":[{"Position":1,"Value":2},{"Position":2,"Value":"NaN"},)"
         R"({"Position":3,"Value":2.5}]})",
         Model::parabola,
         "run.csv: only 2 usable readings; a fit needs at least 3, taken across focus"},
        {"readings at two positions", "1000,5\n1000,4.8\n1400,3\n1400,3.1\n", Model::v,
         "run.csv: the readings are at only 2 positions, 1000 and 1400; a fit needs readings "
         "at 3 or more positions"},
        {"too few readings for the trend's parameters", "1000,5\n1100,4\n1400,4.5\n", Model::trend,
         "run.csv: the trend model needs at least 4 readings for its 4 parameters; this run "
         "has 3"},
        {"readings on one side of focus only", "1,5\n2,4\n3,3.2\n4,2.1\n5,1.5\n", Model::trend,
         "run.csv: no V of a falling and a rising line, each side with readings at two or more "
         "positions, fits these readings, so the trend model does not fit: are the readings "
         "taken on both sides of focus?"},
        {"widths that peak instead of dipping", "1,1\n2,2\n3,3\n4,2\n5,1\n", Model::v,
         "run.csv: no V of a falling and a rising line of equal slope, each side with readings "
         "at two or more positions, fits these readings, so the v model does not fit: are the "
         "readings taken on both sides of focus?"},
        {"widths whose squares overflow", "1,4e200\n2,3e200\n3,2e200\n4,3e200\n", Model::v,
         "run.csv: the widths are too large to fit (up to 4e+200); give them in a smaller unit"},
        {"widths whose changes underflow when squared", "1,4e-170\n2,3e-170\n3,2e-170\n4,3e-170\n",
         Model::v,
         "run.csv: the widths are too small to fit (up to 4e-170, their changes too small to "
         "square); give them in a larger unit"},
        {"a width error too large to weigh beside the smallest",
         "1,4,1e-200\n2,3,1\n3,2,1\n4,3,1\n", Model::v,
         "run.csv:2: the width error 1 is too large beside the smallest, 1e-200, to weigh the "
         "reading by"},
        {"a hyperbola that does not converge",
         "1000,2\n1100,3\n1200,4\n1300,4.5\n1400,4\n1500,3\n1600,2\n", Model::hyperbola,
         "run.csv: the hyperbola fit did not converge in 2000 evaluations; the readings may "
         "not follow a hyperbola: check them, or fit another model"},
        {"a parabola opening downwards", "1,1\n2,2\n3,2.5\n4,2\n5,1\n", Model::parabola,
         "run.csv: the parabola fitted opens downwards, so it has no minimum: the readings do "
         "not rise on both sides of focus"},
        {"UTF-16 by its byte-order mark",
         std::string("\xFF\xFE"
                     "1\0,\0"
                     "5\0",
                     8),
         Model::v, "run.csv: the file is UTF-16; save it as UTF-8"},
        {"big-endian UTF-16 without a byte-order mark",
         std::string("\0"
                     "1\0,\0"
                     "5\0\n",
                     8),
         Model::v, "run.csv: the file is UTF-16; save it as UTF-8"},
        {"a NUL byte in a line", goodLines + std::string("1500,2\0\n", 8), Model::v,
         "run.csv:6: binary data (a NUL byte); a run file is text"},
        {"a NUL byte in a report", std::string("{\"MeasurePoints\":\n[\0]}", 21), Model::v,
         "run.csv:2: binary data (a NUL byte); a run file is text"},
        {"nothing but NUL bytes", "", Model::v,
         "/dev/zero:1: binary data (a NUL byte); a run file is text", "/dev/zero"},
        {"more bytes than the limit", goodLines, Model::v,
         "run.csv: the file is larger than 32 bytes, the most vfocus-fit reads", std::nullopt,
         limited(32, usual.readings, usual.lineBytes)},
        {"more readings than the limit", goodLines, Model::v,
         "run.csv:4: the file holds more than 3 readings, the most vfocus-fit reads", std::nullopt,
         limited(usual.bytes, 3, usual.lineBytes)},
        {"more points than the limit",
         "{\"MeasurePoints\": [{\"Position\": 1, \"Value\": 2},\n{\"Position\": 3, \"Value\": 4}]}",
         Model::v, "run.csv:2: the file holds more than 1 readings, the most vfocus-fit reads",
         std::nullopt, limited(usual.bytes, 1, usual.lineBytes)},
        {"a line longer than the limit", "1000,5\n1100.0000000000,4\n", Model::v,
         "run.csv:2: the line is longer than 16 bytes; the lines of a run file are short",
         std::nullopt, limited(usual.bytes, usual.readings, 16)},
        {"a blank line longer than the limit", "\n" + std::string(40, ' ') + "\n1000,5\n", Model::v,
         "run.csv:2: the line is longer than 16 bytes; the lines of a run file are short",
         std::nullopt, limited(usual.bytes, usual.readings, 16)},
        {"an Analyze line cut short", analyzeStart + "AutofocusComplete,410.000,4.1\n", Model::v,
         "run.csv:3: the AutofocusComplete line is cut short: it has 3 fields, and needs at "
         "least 4"},
        {"an Analyze point that is not four numbers",
         analyzeStart + "AutofocusComplete,410.0,4.1,1,,L,100|3.5|4|0|200|2.5|x|0,1,,,Focuser\n",
         Model::v,
         "run.csv:3: point 2 '200|2.5|x|0' of the AutofocusComplete line is not "
         "position|value|weight|outlier"},
        {"an Analyze point cut short",
         analyzeStart + "AutofocusComplete,410.0,4.1,1,,L,100|3.5|4|0|200|2.5,1,,,Focuser\n",
         Model::v,
         "run.csv:3: point 2 '200|2.5' of the AutofocusComplete line is not "
         "position|value|weight|outlier"},
        {"a completed Analyze run without points",
         analyzeStart + "AutofocusComplete,410.000,4.1,1,,L,,1,,,Focuser\n", Model::v,
         "run.csv:3: the AutofocusComplete line has no points; a completed run has its readings "
         "there"},
        {"an Analyze log of two runs", analyzeStart + analyzeRun + analyzeRun, Model::v,
         "run.csv: the file is an Ekos Analyze log with 2 autofocus runs; a fit takes one run"},
        {"a CCDciel run that finishes without readings",
         "2026-12-18T22:10:00.020  Autofocus start Vcurve\n"
         "2026-12-18T22:10:40.720  Autofocus finished, POS=31740 HFD=2.4 PEAK:4820.0 "
         "SNR:101.6 TEMP:4.5\n",
         Model::v,
         "run.csv:2: the autofocus run that finishes here has no readings: no \"Autofocus "
         "running, hfd=\" line comes before it"},
        {"a CCDciel width that is not a number",
         "2026-12-18T22:10:00.350  Focuser Simulator: Focuser move to 30900\n"
         "2026-12-18T22:10:06.870  Autofocus running, hfd=6.9x peak:1180.0 snr:28.4\n",
         Model::v, "run.csv:2: '6.9x' is not a number"},
        {"a KStars focus log line cut short",
         "date, time, position, temperature, filter, HFR, altitude\n"
         "2026-12-18, 21:36:50, 36850, 4.1\n",
         Model::v,
         "run.csv:2: expected 7 columns separated by a comma, as the header names, found 4 in "
         "'2026-12-18, 21:36:50, 36850, 4.1'"},
        {"a KStars focus log to fit",
         "date, time, position, temperature, filter, HFR, altitude\n"
         "2026-12-18, 21:36:50, 36850, 4.1, L, 1.901, 38.2\n",
         Model::v,
         "run.csv: the file is a KStars focus log: the position each autofocus run found, "
         "without the readings to fit"},
        {"a file that does not exist", "", Model::v,
         missing + ": cannot open the file: No such file or directory", missing},
        {"a directory", "", Model::v,
         directory + ": is a directory; give the file of readings inside it", directory},
    };
    for (const BadRun &row : cases)
        EXPECT_EQ(messageFor(row), row.message) << "for " << row.name;
}

} // namespace
