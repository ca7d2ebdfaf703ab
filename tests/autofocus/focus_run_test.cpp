// The autofocus's rules without a network: devices faked in memory, frames whose width is a
// hyperbola of the position their FOCUSPOS card gives.
#include "autofocus/autofocus_error.h"
#include "autofocus/fits_cards.h"
#include "autofocus/focus_run.h"
#include "autofocus/plan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

using autofocus::FocuserRange;
using autofocus::Settings;
using std::chrono::milliseconds;

// Runs the whole autofocus on devices held in memory, and checks its planning functions and header
// writing on their own. A frame goes from the fake camera through the run to the writer, which
// keeps it under "frame" and its index; the measurer reads the position back from that frame's
// FOCUSPOS card and turns it into a width on a known hyperbola. A wrong position in the header
// therefore shows up as a wrong best focus. Frames may be written while another is measured, so
// the stored files are behind a mutex and the exposure count is atomic.
constexpr std::size_t block = 2880;

// Pads to the 80 columns of a FITS card. The text must not be longer: the unsigned subtraction
// would wrap round to a huge count.
std::string card(const std::string &text)
{
    return text + std::string(80 - text.size(), ' ');
}

// A FITS file of `cards` (END added), padded to a block, then one block of data.
std::string fitsFile(const std::vector<std::string> &cards)
{
    std::string header;
    for (const std::string &text : cards)
        header += card(text);
    header += card("END");
    // Rounds up to whole blocks: 4 cards are 320 characters and become 2880, 37 cards are 2960 and
    // become 5760, and exactly 2880 stays as it is.
    header.resize((header.size() + block - 1) / block * block, ' ');
    // The data bytes differ from the header's blanks, so a test can tell whether the data block
    // came through whole and in its place.
    return header + std::string(block, '\x7f');
}

// Steps through the header 80 characters at a time and stops at END, so data is not taken for
// cards. The value is the 20 columns from index 10, leading blanks included, which is why the
// tests compare against padded numbers.
std::optional<std::string> cardValue(const std::string &fits, const std::string &keyword)
{
    for (std::size_t at = 0; at + 80 <= fits.size(); at += 80) {
        const std::string text = fits.substr(at, 80);
        if (text.rfind("END ", 0) == 0)
            break;
        if (text.rfind(keyword, 0) == 0 && text[8] == '=')
            return text.substr(10, 20);
    }
    return std::nullopt;
}

// A focuser that reaches every target at once, and a camera that fails as told.
class FakeDevices : public autofocus::Devices {
public:
    long position = 50000;
    FocuserRange range{0, 100000};
    std::optional<double> temperature;
    std::vector<long> moves;
    std::vector<milliseconds> moveTimeouts, imageTimeouts;
    std::atomic<std::size_t> exposures = 0; ///< read by the measuring thread too
    std::size_t failingExposure = 0;        ///< 1 for the first; 0 for none
    // Fails moves only once an exposure has failed, so the sweep gets going normally and it is the
    // journey back that breaks.
    bool movesFailAfterExposureFailure = false;

    long focuserPosition() override { return position; }
    FocuserRange focuserRange() override { return range; }
    std::optional<double> focuserTemperature() override { return temperature; }

    // The timeout is recorded even for a move that fails, but the position and the list of moves
    // change only on success. After a failure the focuser is still where it was.
    void moveFocuser(long target, milliseconds timeout) override
    {
        moveTimeouts.push_back(timeout);
        if (failed_ && movesFailAfterExposureFailure)
            throw autofocus::Error("the focuser 'F' went away");
        moves.push_back(target);
        position = target;
    }

    // The count goes up as the exposure starts, before the comparison, so failingExposure = 3
    // gives two good frames and throws on the third. The header sent has no FOCUSPOS card: the one
    // the measurer reads has to come from the run.
    std::string expose(double, milliseconds beyond) override
    {
        imageTimeouts.push_back(beyond);
        if (++exposures == failingExposure) {
            failed_ = true;
            throw autofocus::Error("no image arrived");
        }
        return fitsFile({"SIMPLE  =                    T", "BITPIX  =                   16",
                         "NAXIS   =                    0"});
    }

private:
    bool failed_ = false;
};

// A run on the fake devices, the frames kept in memory and measured from their FOCUSPOS card.
struct FakeRun {
    FakeDevices devices;
    Settings settings;
    // Lies 237 steps above the start, inside the first sweep but between two of its positions, so
    // that the fit has to interpolate.
    double focus = 50237;
    std::optional<long> starless; ///< a position whose frame has no star
    std::vector<std::size_t> fittedAfter;
    /// Frame k of the sweep (but its last) waits, at most a while, for exposure k + 1 to
    /// start, and is listed here when it did.
    bool waitForTheNextExposure = false;
    std::vector<std::size_t> measuredDuringTheNext;

    // Returns a copy made under the lock, so the caller can read it while another frame is being
    // written. A path that was not written throws.
    std::string file(const std::string &path)
    {
        std::lock_guard lock(filesMutex_);
        return files_.at(path);
    }

    autofocus::Outcome run(bool stay = false)
    {
        const autofocus::Measurer measure = [&](const std::string &path) {
            // Skips the five letters of "frame", so "frame12" gives 12. Sweep frames count from 1;
            // index 0 is the check frame taken at best focus.
            const std::size_t index = std::stoul(path.substr(5));
            // The check frame and the sweep's last frame do not wait, since neither has a next
            // sweep exposure to overlap with.
            if (waitForTheNextExposure && index > 0 && index < settings.points) {
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                // More than `index` exposures means that exposure index + 1 has started. The
                // deadline turns a run that measures and exposes in turn into a failed expectation
                // instead of a deadlock.
                while (devices.exposures <= index && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (devices.exposures > index)
                    measuredDuringTheNext.push_back(index);
            }
            const double position = std::stod(*cardValue(file(path), "FOCUSPOS"));
            if (starless && position == static_cast<double>(*starless))
                throw std::runtime_error("no star can be measured");
            // At 49600 with focus at 50237 the defocus is 0.02 * -637 = -12.74, and the width
            // about 12.83; at focus itself it is 1.5, the hyperbola's lowest point.
            const double defocus = 0.02 * (position - focus);
            return autofocus::FrameWidth{std::sqrt(1.5 * 1.5 + defocus * defocus), 0.01, 50};
        };
        // The path returned here is the one the measurer is later called with, so both must agree
        // on its form.
        const autofocus::FrameWriter write = [&](std::size_t index, const std::string &fits) {
            const std::string path = "frame" + std::to_string(index);
            std::lock_guard lock(filesMutex_);
            files_[path] = fits;
            return path;
        };
        const autofocus::Listener listener{
            [&](const std::vector<autofocus::Frame> &frames, const std::optional<fit::Fit> &) {
                fittedAfter.push_back(frames.size());
            },
            {}};
        return autofocus::runAutofocus(devices, settings, measure, write, listener, stay);
    }

private:
    // The run writes frames while the frame before is measured.
    std::mutex filesMutex_;
    std::map<std::string, std::string> files_;
};

std::vector<long> positions(const autofocus::Outcome &outcome)
{
    std::vector<long> taken;
    for (const autofocus::Frame &frame : outcome.frames)
        taken.push_back(frame.position);
    return taken;
}

// Includes `to` only when it lies a whole number of steps from `from`: 49600 to 50400 by 100 gives
// nine values.
std::vector<long> steps(long from, long to, long step)
{
    std::vector<long> values;
    for (long value = from; value <= to; value += step)
        values.push_back(value);
    return values;
}

TEST(FocusRun, FindsFocusAboutTheStartAndEndsThere)
{
    FakeRun run;
    const autofocus::Outcome outcome = run.run();
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // Nine points 100 steps apart, four on each side of the start at 50000.
    EXPECT_EQ(positions(outcome), steps(49600, 50400, 100));
    EXPECT_NEAR(outcome.fit->bestFocus, 50237, 0.01);
    EXPECT_EQ(outcome.finalPosition, 50237);
    ASSERT_TRUE(outcome.check && outcome.check->width);
    EXPECT_NEAR(outcome.check->width->width, *outcome.curveWidth, 1e-3);
    EXPECT_EQ(*cardValue(run.file("frame0"), "FOCUSPOS"), "               50237");
    // Refitted after every frame, the last one measured before the check frame.
    EXPECT_EQ(run.fittedAfter, std::vector<std::size_t>({1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(FocusRun, MeasuresEachFrameWhileTheNextIsExposed)
{
    FakeRun run;
    run.waitForTheNextExposure = true;
    const autofocus::Outcome outcome = run.run();
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // Frame 9 is missing because the measurer does not make it wait. A frame measured before the
    // next exposure began would be missing as well.
    EXPECT_EQ(run.measuredDuringTheNext, std::vector<std::size_t>({1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_NEAR(outcome.fit->bestFocus, 50237, 0.01);
}

TEST(FocusRun, ApproachesEveryPositionFromBelowWithTheBacklash)
{
    FakeRun run;
    run.settings.backlash = 250;
    const autofocus::Outcome outcome = run.run();
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // The first target, 49600, is approached from 250 below. The sweep then only climbs, so it
    // needs no detours, but best focus lies below its end at 50400 and is reached through 49987.
    std::vector<long> expected{49350};
    for (const long position : steps(49600, 50400, 100))
        expected.push_back(position);
    expected.push_back(50237 - 250);
    expected.push_back(50237);
    EXPECT_EQ(run.devices.moves, expected);
}

TEST(FocusRun, ExtendsOnTheSideThatLacksReadings)
{
    // The first sweep covers 49600 to 50400 and misses both focuses. Each run goes on until two
    // positions lie beyond focus: 51200 and 51300 for 51150, 48700 and 48600 for 48800.
    for (const auto &[focus, from, to] :
         {std::tuple{51150.0, 49600L, 51300L}, std::tuple{48800.0, 48600L, 50400L}}) {
        FakeRun run;
        run.focus = focus;
        const autofocus::Outcome outcome = run.run();
        ASSERT_FALSE(outcome.error) << focus << ": " << *outcome.error;
        std::vector<long> taken = positions(outcome);
        // Sorting leaves the order in which the extra frames were taken out of the comparison.
        std::sort(taken.begin(), taken.end());
        EXPECT_EQ(taken, steps(from, to, 100)) << focus;
        EXPECT_NEAR(outcome.fit->bestFocus, focus, 0.01);
    }
}

TEST(FocusRun, GoesOnWithoutAFrameThatHasNoStars)
{
    FakeRun run;
    run.starless = 49900;
    const autofocus::Outcome outcome = run.run();
    ASSERT_FALSE(outcome.error) << *outcome.error;
    // The fourth frame of the sweep is the one at 49900. It stays in the list with its message and
    // no width, and the fit counts the other eight.
    EXPECT_EQ(outcome.frames[3].message, "no star can be measured");
    EXPECT_FALSE(outcome.frames[3].width);
    EXPECT_EQ(outcome.fit->readings, 8u);
    EXPECT_NEAR(outcome.fit->bestFocus, 50237, 0.01);
}

TEST(FocusRun, FailsSafe)
{
    struct Case {
        const char *name;
        long maximum;
        std::size_t maxFrames, failingExposure;
        bool movesFail, stay;
        std::string error;
        std::optional<std::string> afterError;
        long finalPosition;
    };
    // With focus at 51500 the sweep ends too low and climbs on. A maximum of 50500 allows one
    // frame more, then 50600 is refused; a limit of 12 allows three more, up to 50700. Failing at
    // exposure 3 leaves the focuser at 49800, where it remains if the run is told to stay or the
    // move back fails too.
    const Case cases[] = {
        {"focus beyond the range", 50500, 0, 0, false, false,
         "focus is not bracketed: it lies above 50500, and the next frame, at 50600, would be "
         "outside the focuser's range 0 to 50500",
         "the focuser is back at 50000", 50000},
        {"too many frames", 100000, 12, 0, false, false,
         "focus is not bracketed after 12 frames: start nearer focus, or give a larger --step",
         "the focuser is back at 50000", 50000},
        {"an image that never arrives", 100000, 0, 3, false, false, "no image arrived",
         "the focuser is back at 50000", 50000},
        {"--stay", 100000, 0, 3, false, true, "no image arrived", std::nullopt, 49800},
        {"a focuser gone too", 100000, 0, 3, true, false, "no image arrived",
         "the focuser could not be sent back to 50000: the focuser 'F' went away", 49800},
    };
    for (const Case &c : cases) {
        FakeRun run;
        run.focus = 51500;
        run.devices.range.maximum = c.maximum;
        run.settings.maxFrames = c.maxFrames;
        run.devices.failingExposure = c.failingExposure;
        run.devices.movesFailAfterExposureFailure = c.movesFail;
        const autofocus::Outcome outcome = run.run(c.stay);
        // Must stop the test here, since the next line dereferences the error.
        ASSERT_TRUE(outcome.error) << c.name;
        EXPECT_EQ(*outcome.error, c.error) << c.name;
        EXPECT_EQ(outcome.afterError, c.afterError) << c.name;
        EXPECT_EQ(outcome.finalPosition, c.finalPosition) << c.name;
        EXPECT_FALSE(outcome.check) << c.name;
    }
}

TEST(FocusRun, WaitsAsLongAsTheSettingsSay)
{
    FakeRun run;
    run.settings.timeouts.move = milliseconds(1234);
    run.settings.timeouts.image = milliseconds(5678);
    // Makes the run add approach moves below its targets, so that their timeout is checked too.
    run.settings.backlash = 10;
    ASSERT_FALSE(run.run().error);
    for (const milliseconds timeout : run.devices.moveTimeouts)
        EXPECT_EQ(timeout, milliseconds(1234));
    for (const milliseconds timeout : run.devices.imageTimeouts)
        EXPECT_EQ(timeout, milliseconds(5678));
    // Nine sweep frames and the check frame, which also shows that the loop above had something to
    // compare.
    EXPECT_EQ(run.devices.imageTimeouts.size(), 10u);
}

TEST(Plan, SweepsAboutTheStartInsideTheRange)
{
    struct Case {
        long start;
        std::size_t points;
        FocuserRange range;
        std::vector<long> expected;
    };
    // An even count puts its extra point above the start. A sweep that would leave the range is
    // shifted whole, keeping its spacing: 4950 would reach 5150, so it moves down by 150 and no
    // longer includes the start. In the last case the span of 400 fills the range exactly.
    const Case cases[] = {
        {1000, 5, {0, 5000}, {800, 900, 1000, 1100, 1200}},
        {1000, 6, {0, 5000}, {800, 900, 1000, 1100, 1200, 1300}},
        {100, 5, {0, 5000}, {0, 100, 200, 300, 400}},
        {4950, 5, {0, 5000}, {4600, 4700, 4800, 4900, 5000}},
        {200, 5, {0, 400}, {0, 100, 200, 300, 400}},
    };
    for (const Case &c : cases) {
        Settings settings;
        settings.points = c.points;
        EXPECT_EQ(autofocus::sweepPositions(c.start, settings, c.range), c.expected)
            << c.start << " with " << c.points << " points";
    }
    Settings settings;
    settings.points = 5;
    try {
        // Four gaps of 100 need 400 steps, one more than this range has.
        autofocus::sweepPositions(200, settings, {0, 399});
        ADD_FAILURE() << "a sweep wider than the range";
    } catch (const autofocus::Error &error) {
        EXPECT_STREQ(error.what(), "5 points 100 steps apart span 400, more than the focuser's "
                                   "range 0 to 399: give a smaller --step or fewer --points");
    }
}

TEST(Plan, ApproachesFromBelow)
{
    const FocuserRange range{0, 1000};
    // The arguments are the current position, the target, the backlash and the range. Upward moves
    // go straight there; downward ones first pass below the target. That lower stop is held inside
    // the range, so 20 - 50 becomes 0, and it is dropped when it equals the target.
    EXPECT_EQ(autofocus::approach(500, 600, 50, range), std::vector<long>({600}));
    EXPECT_EQ(autofocus::approach(500, 400, 50, range), std::vector<long>({350, 400}));
    EXPECT_EQ(autofocus::approach(500, 400, 0, range), std::vector<long>({400}));
    EXPECT_EQ(autofocus::approach(500, 20, 50, range), std::vector<long>({0, 20}));
    EXPECT_EQ(autofocus::approach(500, 0, 50, range), std::vector<long>({0}));
}

TEST(Plan, TellsTheSideThatLacksReadings)
{
    const std::vector<double> at{1, 2, 3, 4, 5};
    struct Case {
        const char *name;
        std::vector<double> widths;
        std::optional<double> vertex;
        std::optional<autofocus::Side> expected;
    };
    // A vertex is not enough: in the third case it has two readings on each side, yet the lowest
    // width is at the end, so the side above is still lacking. With the vertex at 4.2 only
    // position 5 lies beyond it, and one reading is too few.
    const Case cases[] = {
        {"bracketed", {5, 3, 1, 3, 5}, 3.0, std::nullopt},
        {"lowest at the low end", {1, 2, 3, 4, 5}, 0.5, autofocus::Side::below},
        {"lowest at the high end", {5, 4, 3, 2, 1}, 3.0, autofocus::Side::above},
        {"one beyond the vertex above", {5, 4, 3, 1, 2}, 4.2, autofocus::Side::above},
        {"one beyond the vertex below", {2, 1, 3, 4, 5}, 1.8, autofocus::Side::below},
        {"no fit: by the lowest width", {5, 3, 1, 3, 5}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(autofocus::sideLacking(at, c.widths, c.vertex), c.expected) << c.name;
}

TEST(FitsCards, WritesThePositionAndTemperatureIntoTheHeader)
{
    // With FOCUSPOS, `cards` cards and END: 34 fill a block to its last card, so the FOCUSTEM
    // card takes a block more; 35 already spill into a second block.
    for (const std::size_t cards : {3u, 33u, 34u, 35u}) {
        std::vector<std::string> header{"SIMPLE  =                    T"};
        for (std::size_t i = 1; i < cards; ++i)
            header.push_back("COMMENT card " + std::to_string(i));
        // The old value 7 must be replaced, not joined by a second card. With 33 cards the header
        // has room for FOCUSTEM alone, so a duplicate FOCUSPOS would add a block and fail the size
        // check.
        header.insert(header.begin() + 1, "FOCUSPOS=                    7");
        const std::string fits = fitsFile(header);
        const std::string written = autofocus::withFocuserCards(fits, 49800, -3.25);
        EXPECT_EQ(cardValue(written, "FOCUSPOS"), "               49800") << cards;
        EXPECT_EQ(cardValue(written, "FOCUSTEM"), "               -3.25") << cards;
        EXPECT_EQ(written.size() % block, 0u) << cards;
        EXPECT_EQ(written.substr(written.size() - block), std::string(block, '\x7f')) << cards;
        EXPECT_EQ(written.size(), fits.size() + (cards == 34 ? block : 0)) << cards;
    }
    EXPECT_FALSE(
        cardValue(autofocus::withFocuserCards(fitsFile({"SIMPLE  =  T"}), 1, {}), "FOCUSTEM"));
    // The first is blank and has no SIMPLE card; the second starts properly but has no END.
    for (const std::string &bad :
         {std::string(block, ' '), std::string("SIMPLE  =  T") + std::string(block, ' ')}) {
        try {
            autofocus::withFocuserCards(bad, 1, {});
            ADD_FAILURE() << "no error";
        } catch (const autofocus::Error &error) {
            EXPECT_TRUE(std::string(error.what()).starts_with("the camera sent no FITS file"));
        }
    }
}

} // namespace
