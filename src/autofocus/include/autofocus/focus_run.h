#pragma once

#include "autofocus/devices.h"
#include "autofocus/settings.h"
#include "fit/fit.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace autofocus {

/// What a frame's measuring gives.
struct FrameWidth {
    double width = 0;
    double error = 0;
    std::size_t stars = 0;
};

/// Measures the FITS frame at a path; throws what it throws for a frame with no width (the run
/// takes its what() as the frame's message and goes on without it).
using Measurer = std::function<FrameWidth(const std::string &path)>;

/// Keeps frame `index` (from 1; 0 is the check frame), a FITS file, and returns the path it is
/// measured from.
using FrameWriter = std::function<std::string(std::size_t index, const std::string &fits)>;

/// One frame taken.
struct Frame {
    long position = 0;
    std::optional<double> temperature;
    std::string file;
    /// Nothing when it has no width, with `message` saying why.
    std::optional<FrameWidth> width;
    std::string message;
};

/// What a run tells as it goes, on the run's thread.
struct Listener {
    /// A frame of the run measured (check frame aside), with every frame so far and the fit
    /// made after it, if one could be.
    std::function<void(const std::vector<Frame> &frames, const std::optional<fit::Fit> &fit)>
        measured;
    /// A move or an exposure begun: "moving to 49600", "exposing at 49600".
    std::function<void(const std::string &what)> doing;
};

/// A whole run, or as far as it came.
struct Outcome {
    long start = 0;
    std::vector<Frame> frames;
    std::optional<fit::Fit> fit;
    std::optional<Frame> check;
    /// The curve's width at best focus, beside the check frame's.
    std::optional<double> curveWidth;
    long finalPosition = 0;
    /// Why the run failed, and what became of the focuser then.
    std::optional<std::string> error;
    std::optional<std::string> afterError;
};

/// Takes a focus run about the focuser's position: the sweep, then a frame a step beyond the
/// side that lacks readings until focus is bracketed (within the range and the frame bound),
/// each frame measured while the next is exposed and the run refitted after each; then moves to
/// best focus and takes the check frame. On a failure the focuser goes back to where it started
/// unless `stay`, and the outcome says why. Each frame goes to `write` with the focuser's cards.
Outcome runAutofocus(Devices &devices, const Settings &settings, const Measurer &measure,
                     const FrameWriter &write, const Listener &listener, bool stay);

} // namespace autofocus
