#pragma once

#include <optional>
#include <vector>

namespace measure {

/// Pixels around a star, the sky subtracted, with their positions.
struct StarPixels {
    std::vector<double> x;
    std::vector<double> y;
    std::vector<double> value;
};

struct MoffatProfile {
    double x = 0;
    double y = 0;
    double fwhm = 0;
    double beta = 0;
};

/// Fits I = A · (1 + r²/α²)^-β + c (round, centred at x, y) by Levenberg–Marquardt from a start
/// at (`x`, `y`) with the half-flux radius `hfr`. Nothing when the fit does not converge or
/// ends where no star profile is (β outside 0.5…30, the centre moved more than `hfr`).
std::optional<MoffatProfile> fitMoffat(const StarPixels &pixels, double x, double y, double peak,
                                       double hfr);

} // namespace measure
