#pragma once

#include "night/run_result.h"

#include <cstddef>
#include <vector>

namespace night {

/// The sigma each run is weighted with.
struct RunWeights {
    /// Per run: its own sigma when known, else `assumed`; 1 for every run when none is known.
    std::vector<double> sigmas;
    bool weighted = false;
    /// The median of the known sigmas, given to the runs whose own is unknown; NaN when every
    /// run's is known or none is.
    double assumed = 0;
    std::vector<std::size_t> assumedRuns;
};

/// A sigma is known when it is a positive finite number.
bool isKnownSigma(double sigma) noexcept;

/// The sigmas the runs are weighted with (see NightFit).
RunWeights runWeights(const std::vector<RunResult> &runs);

} // namespace night
