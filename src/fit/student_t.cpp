// Student's t from the regularised incomplete beta function: P(|T| > t) = I_x(ν/2, 1/2) with
// x = ν/(ν + t²). I_x(a, b) is evaluated by its continued fraction (modified Lentz), on
// whichever of x and 1 - x makes it converge fast, with both passed in so that neither is
// formed by a subtraction that cancels.

#include "fit/student_t.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace fit {

namespace {

/// The continued fraction of I_x(a, b) / (x^a (1-x)^b / (a·B(a, b))), for x < (a+1)/(a+b+2).
double betaFraction(double x, double a, double b)
{
    const double tiny = 1e-300;
    const double epsilon = 1e-16;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    d = 1 / (std::abs(d) < tiny ? tiny : d);
    double fraction = d;
    // Large a and b need about √max(a, b) terms.
    for (int m = 1; m < 1000000; ++m) {
        const double step = 2.0 * m;
        for (const double numerator :
             {m * (b - m) * x / ((a + step - 1) * (a + step)),
              -(a + m) * (a + b + m) * x / ((a + step) * (a + step + 1))}) {
            d = 1 + numerator * d;
            d = 1 / (std::abs(d) < tiny ? tiny : d);
            c = 1 + numerator / c;
            c = std::abs(c) < tiny ? tiny : c;
            fraction *= c * d;
        }
        if (std::abs(c * d - 1) < epsilon)
            break;
    }
    return fraction;
}

/// ln Γ(a + ½) - ln Γ(a). For large a the two logarithms are huge and nearly equal, so their
/// difference comes from Stirling's series of each, subtracted term by term.
double logGammaHalfStep(double a)
{
    if (a < 8)
        return std::lgamma(a + 0.5) - std::lgamma(a);
    const auto series = [](double z) {
        const double z2 = z * z;
        return (1 / 12.0 - (1 / 360.0 - (1 / 1260.0 - 1 / (1680.0 * z2)) / z2) / z2) / z;
    };
    return a * std::log1p(0.5 / a) + 0.5 * std::log(a) - 0.5 + series(a + 0.5) - series(a);
}

/// I_x(a, ½), given x and 1 - x, and ln(x) and ln(1 - x) without cancelling.
double regularisedBetaHalf(double x, double oneMinusX, double logX, double logOneMinusX, double a)
{
    if (x <= 0)
        return 0;
    if (oneMinusX <= 0)
        return 1;
    const double b = 0.5;
    // ln(1 / B(a, ½)) = ln Γ(a + ½) - ln Γ(a) - ln Γ(½).
    const double logFront =
        a * logX + b * logOneMinusX + logGammaHalfStep(a) - 0.5 * std::log(M_PI);
    if (x < (a + 1) / (a + b + 2))
        return std::exp(logFront) * betaFraction(x, a, b) / a;
    return 1 - std::exp(logFront) * betaFraction(oneMinusX, b, a) / b;
}

double logDensity(double t, double degrees)
{
    return logGammaHalfStep(degrees / 2) - 0.5 * std::log(degrees * M_PI) -
           (degrees + 1) / 2 * std::log1p(t * t / degrees);
}

} // namespace

double studentTUpperTail(double t, double degrees)
{
    // x = ν/(ν + t²) = 1/(1 + r) and 1 - x = r/(1 + r), with r = t²/ν.
    const double r = t * t / degrees;
    const double logX = -std::log1p(r);
    const double logOneMinusX = r > 0 ? std::log(r) + logX : -INFINITY;
    return regularisedBetaHalf(1 / (1 + r), r / (1 + r), logX, logOneMinusX, degrees / 2) / 2;
}

double studentTQuantile(double tail, double degrees)
{
    // Newton's method on ln P(T > t), whose slope is -density/tail, kept inside a bracket that
    // halves whenever a step would leave it.
    double low = 0;
    double high = 1;
    while (studentTUpperTail(high, degrees) > tail && high < 1e300)
        high *= 2;
    double t = high / 2;
    for (int i = 0; i < 200; ++i) {
        const double upper = studentTUpperTail(t, degrees);
        if (upper > tail)
            low = t;
        else
            high = t;
        const double slope = -std::exp(logDensity(t, degrees)) / upper;
        double next = t - (std::log(upper) - std::log(tail)) / slope;
        if (!(next > low && next < high))
            next = low / 2 + high / 2;
        if (std::abs(next - t) <= 1e-15 * t ||
            high - low <= 4 * std::numeric_limits<double>::epsilon() * high)
            return next;
        t = next;
    }
    return t;
}

} // namespace fit
