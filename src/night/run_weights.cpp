/*
 * Gives each run the sigma it is weighted with: its own where that is finite and positive, else
 * the median of the known ones. When no sigma is known it returns early, with `weighted` still
 * false and equal sigmas.
 */
#include "run_weights.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace night {

bool isKnownSigma(double sigma) noexcept
{
    return std::isfinite(sigma) && sigma > 0;
}

RunWeights runWeights(const std::vector<RunResult> &runs)
{
    RunWeights weights;
    weights.assumed = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> known;
    for (const RunResult &run : runs)
        if (isKnownSigma(run.sigma))
            known.push_back(run.sigma);
    if (known.empty()) {
        weights.sigmas.assign(runs.size(), 1.0);
        return weights;
    }
    weights.weighted = true;
    if (known.size() < runs.size()) {
        // The median: a typical run's precision, which one very good or very bad run cannot set.
        const std::size_t middle = known.size() / 2;
        std::nth_element(known.begin(), known.begin() + static_cast<std::ptrdiff_t>(middle),
                         known.end());
        weights.assumed = known[middle];
        // nth_element leaves nothing larger before the middle, so the lower middle value of an
        // even count is the largest of that front part: 1, 2, 4, 8 gives known[2] = 4 and 2 before
        // it, hence 3.
        if (known.size() % 2 == 0)
            weights.assumed =
                (weights.assumed +
                 *std::max_element(known.begin(),
                                   known.begin() + static_cast<std::ptrdiff_t>(middle))) /
                2;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (isKnownSigma(runs[i].sigma)) {
            weights.sigmas.push_back(runs[i].sigma);
        } else {
            weights.sigmas.push_back(weights.assumed);
            weights.assumedRuns.push_back(i);
        }
    }
    return weights;
}

} // namespace night
