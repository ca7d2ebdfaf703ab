/*
 * Drives a focus run: it moves the focuser, exposes, has the frames written and measured, and
 * refits a curve to their widths until focus is bracketed. runAutofocus owns the Outcome and
 * FocusRun fills it in place, so what was gathered before a failure is still returned. A sweep
 * frame is measured on another thread while the next is exposed; finishPending collects the result
 * and has to run before another frame is appended.
 */
#include "autofocus/focus_run.h"

#include "autofocus/autofocus_error.h"
#include "autofocus/fits_cards.h"
#include "autofocus/plan.h"
#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <future>

namespace autofocus {
namespace {

// Frames with no width are left out, and an error of 0 or less is passed on as no error. Only
// fit::Error becomes an empty result; other exceptions reach the caller.
std::optional<fit::Fit> fitFrames(const std::vector<Frame> &frames, fit::Model model)
{
    std::vector<fit::Reading> readings;
    for (const Frame &frame : frames)
        if (frame.width)
            readings.push_back(
                {static_cast<double>(frame.position), frame.width->width,
                 frame.width->error > 0 ? std::optional(frame.width->error) : std::nullopt});
    try {
        return fit::fitModel(model, fit::Run(readings));
    } catch (const fit::Error &) {
        return std::nullopt; // too few readings yet, or none that a curve fits
    }
}

class FocusRun {
public:
    FocusRun(Devices &devices, const Settings &settings, const Measurer &measure,
             const FrameWriter &write, const Listener &listener, Outcome &outcome)
        : devices_(devices), settings_(settings), measure_(measure), write_(write),
          listener_(listener), outcome_(outcome), range_(devices.focuserRange())
    {
    }

    void run()
    {
        for (const long position : sweepPositions(outcome_.start, settings_, range_))
            takeFrame(position);
        // The sweep's last frame may still be in measurement here, and lacking() needs its width
        // and the refit.
        finishPending();
        while (const std::optional<Side> side = lacking())
            extend(*side);
        if (!outcome_.fit)
            throw Error("the run's frames cannot be fitted by the " +
                        std::string(fit::modelName(settings_.model)) +
                        " model: see the frames' widths");
        takeCheckFrame();
    }

    void moveTo(long target)
    {
        for (const long move :
             approach(devices_.focuserPosition(), target, settings_.backlash, range_)) {
            tell("moving to " + std::to_string(move));
            devices_.moveFocuser(move, settings_.timeouts.move);
        }
    }

private:
    void tell(const std::string &what) const
    {
        if (listener_.doing)
            listener_.doing(what);
    }

    // Moves, exposes and keeps the frame; the frame before is measured meanwhile.
    Frame expose(long position, std::size_t index)
    {
        moveTo(position);
        tell("exposing at " + std::to_string(position));
        std::string fits = devices_.expose(settings_.exposure, settings_.timeouts.image);
        Frame frame{position, devices_.focuserTemperature(), {}, {}, {}};
        // The card carries the position asked for, not one read back from the focuser.
        fits = withFocuserCards(std::move(fits), position, frame.temperature);
        frame.file = write_(index, fits);
        return frame;
    }

    void takeFrame(long position)
    {
        if (outcome_.frames.size() >= settings_.frameBound())
            throw Error("focus is not bracketed after " + std::to_string(outcome_.frames.size()) +
                        " frames: start nearer focus, or give a larger --step");
        Frame frame = expose(position, outcome_.frames.size() + 1);
        // Must come before push_back: finishPending stores its result in frames.back(), which has
        // to be the frame that was being measured.
        finishPending();
        outcome_.frames.push_back(std::move(frame));
        // std::async copies the measurer and the path, so the task doesn't depend on the vector's
        // storage when frames grows.
        pending_ = std::async(std::launch::async, measure_, outcome_.frames.back().file);
    }

    // get() leaves the future invalid even when it throws, so a second call with no new frame
    // returns at once. A measuring failure becomes the frame's message and the run goes on.
    void finishPending()
    {
        if (!pending_.valid())
            return;
        Frame &frame = outcome_.frames.back();
        try {
            frame.width = pending_.get();
        } catch (const std::exception &error) {
            frame.message = error.what();
        }
        outcome_.fit = fitFrames(outcome_.frames, settings_.model);
        if (listener_.measured)
            listener_.measured(outcome_.frames, outcome_.fit);
    }

    std::optional<Side> lacking() const
    {
        std::vector<double> positions, widths;
        for (const Frame &frame : outcome_.frames)
            if (frame.width) {
                positions.push_back(static_cast<double>(frame.position));
                widths.push_back(frame.width->width);
            }
        return sideLacking(positions, widths,
                           outcome_.fit ? std::optional(outcome_.fit->bestFocus) : std::nullopt);
    }

    // Frames without a width count towards the outermost positions too, so a spot that gave none
    // isn't taken again. With frames from 49000 to 51000 and a step of 500, below gives 48500 and
    // above 51500.
    void extend(Side side)
    {
        long lowest = outcome_.frames.front().position, highest = lowest;
        for (const Frame &frame : outcome_.frames) {
            lowest = std::min(lowest, frame.position);
            highest = std::max(highest, frame.position);
        }
        const long next = side == Side::below ? lowest - settings_.step : highest + settings_.step;
        if (next < range_.minimum || next > range_.maximum)
            throw Error("focus is not bracketed: it lies " +
                        std::string(side == Side::below ? "below " : "above ") +
                        std::to_string(side == Side::below ? lowest : highest) +
                        ", and the next frame, at " + std::to_string(next) +
                        ", would be outside the focuser's range " + std::to_string(range_.minimum) +
                        " to " + std::to_string(range_.maximum));
        takeFrame(next);
        // Waits here, unlike in the sweep, because lacking() chooses the next side from this
        // frame's width and fit.
        finishPending();
    }

    void takeCheckFrame()
    {
        const fit::Fit &fit = *outcome_.fit;
        // The fitted focus can fall between whole positions or outside the range: 49612.6 becomes
        // 49613, and a value past either limit becomes that limit.
        const long best = std::clamp(std::lround(fit.bestFocus), range_.minimum, range_.maximum);
        // Bypasses takeFrame, so this frame neither counts against the frame bound nor enters the
        // fit.
        Frame check = expose(best, 0);
        try {
            check.width = measure_(check.file);
        } catch (const std::exception &error) {
            check.message = error.what();
        }
        outcome_.check = std::move(check);
        outcome_.curveWidth = fit::widthAt(fit, fit.bestFocus);
    }

    Devices &devices_;
    const Settings &settings_;
    const Measurer &measure_;
    const FrameWriter &write_;
    const Listener &listener_;
    Outcome &outcome_;
    FocuserRange range_;
    // Comes from std::async, so destroying it waits for a measurement still going.
    std::future<FrameWidth> pending_;
};

} // namespace

Outcome runAutofocus(Devices &devices, const Settings &settings, const Measurer &measure,
                     const FrameWriter &write, const Listener &listener, bool stay)
{
    Outcome outcome;
    outcome.start = devices.focuserPosition();
    // Declared outside the try so that the handler can still call moveTo. It stays empty if
    // reading the range in the constructor throws, and then no return move is tried.
    std::optional<FocusRun> run;
    try {
        run.emplace(devices, settings, measure, write, listener, outcome);
        run->run();
    } catch (const std::exception &error) {
        outcome.error = error.what();
        if (!stay && run && devices.focuserPosition() != outcome.start) {
            try {
                run->moveTo(outcome.start);
                outcome.afterError = "the focuser is back at " + std::to_string(outcome.start);
            } catch (const std::exception &again) {
                outcome.afterError = "the focuser could not be sent back to " +
                                     std::to_string(outcome.start) + ": " + again.what();
            }
        }
    }
    outcome.finalPosition = devices.focuserPosition();
    return outcome;
}

} // namespace autofocus
