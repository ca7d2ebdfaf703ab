#pragma once

namespace fit {

/// The probability that Student's t with `degrees` degrees of freedom exceeds t: P(T > t), for
/// t >= 0 and degrees >= 1, to a relative error near 1e-11.
double studentTUpperTail(double t, double degrees);

/// The t that Student's t with `degrees` degrees of freedom exceeds with probability `tail`:
/// P(T > t) = tail, for 0 < tail <= 0.5 and degrees >= 1, to a relative error near 1e-12.
double studentTQuantile(double tail, double degrees);

} // namespace fit
