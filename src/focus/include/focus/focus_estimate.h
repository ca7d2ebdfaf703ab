#pragma once

#include <cstdint>

namespace focus {

/// The three readings of one calculation: a focuser position and the star-image width (FWHM)
/// measured there.
struct TFocusReadings {
    std::int32_t P1 = 0, P2 = 0, P3 = 0;
    double F1 = 0, F2 = 0, F3 = 0;
};

/// What the V-shaped model makes of the readings; every value is in the unit of the positions.
struct TFocusEstimate {
    double Slope = 0;                  ///< position units per unit of width, never negative
    double HighSideZero = 0;           ///< where the line through reading 3 reaches zero width
    double LowSideZero = 0;            ///< where the line through reading 1 reaches zero width
    double BestFocus = 0;              ///< midpoint of the two crossings
    std::int32_t BestFocusShown = 0;   ///< BestFocus truncated toward zero
    std::int32_t UncertaintyShown = 0; ///< distance between the crossings, truncated toward zero
};

/// Estimates best focus from readings 1 and 2 (taken below focus) and reading 3 (above it).
/// Throws EZeroDivide or EInvalidOp when F1 equals F2, EOverflow when a value leaves the double
/// range, and ERangeError when a shown result does not fit 32 bits.
TFocusEstimate EstimateFocus(const TFocusReadings &readings);

} // namespace focus
