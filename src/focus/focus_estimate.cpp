#include "focus/focus_estimate.h"

#include "extended.h"
#include "extended_environment.h"
#include "focus/errors.h"

#include <cmath>

namespace focus {
namespace {

// Truncates toward zero (2.9 -> 2, -0.5 -> 0); a value whose truncation is outside the 32-bit
// range has no meaningful display, so it is reported instead of wrapping.
std::int32_t truncateToInt32(double value, const char *outOfRangeMessage)
{
    const double truncated = std::trunc(value);
    if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0))
        throw ERangeError(outOfRangeMessage);
    return static_cast<std::int32_t>(truncated);
}

} // namespace

TFocusEstimate EstimateFocus(const TFocusReadings &r)
{
    const ExtendedEnvironment environment;
    TFocusEstimate e;

    // The difference of two 32-bit positions needs 33 bits; it is exact in 64-bit integers and
    // in the extended significand.
    const Extended positionDifference =
        static_cast<Extended>(std::int64_t{r.P2} - std::int64_t{r.P1});
    const Extended widthDifference = static_cast<Extended>(r.F1) - r.F2;
    if (widthDifference == 0) {
        if (positionDifference == 0)
            throw EInvalidOp();
        throw EZeroDivide();
    }
    // The quotient is stored as a double before its sign is cleared.
    e.Slope = std::fabs(storeAsDouble(positionDifference / widthDifference));

    e.HighSideZero = storeAsDouble(r.P3 - static_cast<Extended>(e.Slope) * r.F3);
    e.LowSideZero = storeAsDouble(r.P1 + static_cast<Extended>(e.Slope) * r.F1);

    // Low - (Low - High) / 2, not (Low + High) / 2: the two can differ in the last bit, and the
    // truncated result with them.
    e.BestFocus = storeAsDouble(e.LowSideZero -
                                (static_cast<Extended>(e.LowSideZero) - e.HighSideZero) * 0.5L);
    e.BestFocusShown = truncateToInt32(e.BestFocus, "Best focus is out of range");

    const double uncertainty =
        std::fabs(storeAsDouble(static_cast<Extended>(e.HighSideZero) - e.LowSideZero));
    e.UncertaintyShown = truncateToInt32(uncertainty, "Uncertainty is out of range");
    return e;
}

} // namespace focus
