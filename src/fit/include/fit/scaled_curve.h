#pragma once

#include <vector>

namespace fit {

struct Fit;

/// A fitted curve as the model fitted it: its parameters for the run's scaled positions
/// u = (position - centre) / halfSpan (Run::scaled), in the order of Fit::parameters. Far from
/// zero the parameters in position units cancel when the curve is evaluated from them (a
/// parabola at 10⁵ with a span of 0.01 has p0 ≈ 6·10¹⁴, whose last bit is 0.125 in width); in u
/// they do not.
struct ScaledCurve {
    double centre = 0;
    double halfSpan = 1;
    /// v: a, b, m of a - m·u and m·u - b; trend: the intercepts and slopes of the falling and
    /// the rising line in u; hyperbola: a, b, c of a·√(1 + ((u - c)/b)²); parabola: q0, q1, q2
    /// of q0 + q1·u + q2·u².
    std::vector<double> parameters;
};

/// The width the fitted curve gives at `position`, evaluated in the scaled positions from
/// fit.scaled: for v and trend the higher of the two lines, which is the V itself.
double scaledWidthAt(const Fit &fit, double position) noexcept;

} // namespace fit
