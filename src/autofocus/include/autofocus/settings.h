#pragma once

#include "fit/fit.h"

#include <chrono>
#include <cstddef>

namespace autofocus {

/// How long each wait on the devices lasts before the run gives up: a command to a property
/// that a driver removed is dropped without a word, so nothing waits without a bound.
struct Timeouts {
    /// For the server to answer and the devices and their properties to appear.
    std::chrono::milliseconds connect{10'000};
    /// For the focuser to report the target of a move.
    std::chrono::milliseconds move{60'000};
    /// For an image to arrive, beyond the exposure itself.
    std::chrono::milliseconds image{60'000};
};

/// What a focus run takes.
struct Settings {
    double exposure = 2;    ///< seconds a frame
    long step = 100;        ///< focuser steps between frames
    std::size_t points = 9; ///< frames of the first sweep
    long backlash = 0;      ///< overshoot of a move downwards, then approached from below
    fit::Model model = fit::Model::hyperbola;
    /// The most frames the run takes to bracket focus, the check frame aside; 0 for three times
    /// `points`.
    std::size_t maxFrames = 0;
    /// How long a move takes, for the plan's time: the run itself waits for the focuser.
    std::chrono::milliseconds moveEstimate{1'000};
    Timeouts timeouts;

    std::size_t frameBound() const { return maxFrames ? maxFrames : 3 * points; }
};

/// The focuser's range, as its absolute position property gives it.
struct FocuserRange {
    long minimum = 0;
    long maximum = 0;
};

} // namespace autofocus
