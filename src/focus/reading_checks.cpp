/*
 * Checks the readings and the finished estimate independently of one another, so one set can draw
 * up to three warnings, in fixed order; an empty vector means that no check objected.
 */
#include "focus/reading_checks.h"

#include <algorithm>

namespace focus {

std::vector<std::string> readingWarnings(const TFocusReadings &r, const TFocusEstimate &estimate)
{
    std::vector<std::string> warnings;
    if (!(r.P1 < r.P2 && r.P2 < r.P3))
        warnings.emplace_back("the distances do not rise from reading 1 to 2 to 3; the model takes "
                              "readings 1 and 2 below focus and reading 3 above it");
    if (!(r.F1 > r.F2))
        warnings.emplace_back("the FWHM does not fall from reading 1 to 2; the model takes "
                              "readings 1 and 2 below focus");
    // Between the two positions in whichever order they were given: the order has its own
    // warning above.
    const double low = std::min(r.P2, r.P3), high = std::max(r.P2, r.P3);
    // Compares the untruncated value, both ends included: between 100 and 200, 200.4 warns
    // although the message shows 200.
    if (!(estimate.BestFocus >= low && estimate.BestFocus <= high))
        warnings.emplace_back("the best focus " + std::to_string(estimate.BestFocusShown) +
                              " does not lie between readings 2 and 3");
    return warnings;
}

} // namespace focus
