#pragma once

#include <optional>
#include <string>

namespace night {

/// What one focus run of the night found, as far as the night's fit needs it.
struct RunResult {
    /// The filter the run was made in, as its writer names it; "" is a filter like any other.
    std::string filter;
    /// The temperature during the run, in °C, from -100 to 100; nothing when the run does not
    /// say.
    std::optional<double> temperature;
    /// The run's best focus, in focuser steps; a finite number.
    double bestFocus = 0;
    /// The standard error of bestFocus. One that is not a positive finite number (NaN for a fit
    /// that left no residual, 0 for one that left no scatter) is unknown.
    double sigma = 0;
};

} // namespace night
