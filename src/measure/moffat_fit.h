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

/// Fits I = A · (1 + r²/α²)^-β (round, centred at x, y, on pixels with the sky subtracted) by
/// Levenberg–Marquardt from a start at (`x`, `y`) with the half-flux radius `hfr`, β held
/// between 1 and 20. Nothing when the fit does not converge or ends where no star profile is
/// (the centre moved more than `hfr`).
std::optional<MoffatProfile> fitMoffat(const StarPixels &pixels, double x, double y, double peak,
                                       double hfr);

} // namespace measure
