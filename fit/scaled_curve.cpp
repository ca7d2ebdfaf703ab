/*
 * Gives a fitted curve's width at a position, mapped first to the scale in which the parameters
 * were solved.
 */
#include "fit/scaled_curve.h"

#include "fit/model.h"

#include <algorithm>
#include <cmath>

namespace fit {

double scaledWidthAt(const Fit &fit, double position) noexcept
{
    const std::vector<double> &p = fit.scaled.parameters;
    // Positions from 100 to 300 have centre 200 and halfSpan 100: 250 becomes 0.5.
    const double u = (position - fit.scaled.centre) / fit.scaled.halfSpan;
    switch (fit.model) {
    case Model::v: return std::max(p[0] - p[2] * u, p[2] * u - p[1]);
    case Model::trend: return std::max(p[0] + p[1] * u, p[2] + p[3] * u);
    case Model::hyperbola: {
        const double t = (u - p[2]) / p[1];
        return p[0] * std::sqrt(1 + t * t);
    }
    case Model::parabola: return p[0] + (p[1] + p[2] * u) * u;
    }
    return 0;
}

} // namespace fit
