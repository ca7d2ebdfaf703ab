// w = a·√(1 + ((x - c)/b)²) by Levenberg–Marquardt, in the scaled positions u of the run:
// w = a·√(1 + ((u - c')/b')²) with c = centre + halfSpan·c' and b = halfSpan·|b'|. Each
// iteration is one pass over the run at the trial parameters, which gives the sum of squared
// residuals there and, should the step be taken, the 3 x 3 normal equations JᵀWJ and JᵀWr of
// the next: the run is never held as an N x 3 Jacobian.

#include "model_fits.h"

#include "fit/fit_error.h"
#include "fit/number_text.h"
#include "least_squares.h"
#include "normal_equations.h"
#include "shapes.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <limits>

namespace fit {

namespace {

using Parameters = std::array<double, 3>;

/// What one pass over the run gives at parameters (a, b, c): the weighted sum of squared
/// residuals, and the normal equations JᵀWJ and JᵀWr of the linearised model there.
struct Pass {
    long double sse = 0;
    Matrix3L normal{};
    Vector3L gradient{};
};

/// The power of two nearest above the largest width: the fit runs on widths in that unit, so
/// that it takes the same steps whatever unit the widths are given in, and no square of a
/// residual underflows.
double widthUnitOf(const Run &run)
{
    double largest = 0;
    for (const double width : run.widths())
        largest = std::max(largest, std::abs(width));
    int exponent = 0;
    std::frexp(largest, &exponent);
    return std::ldexp(1.0, exponent);
}

/// One pass at p, whose a is in widths of `unit`.
template <bool weighted> Pass passAt(const Run &run, const Parameters &p, double unit)
{
    const double *widths = run.widths().data();
    const double inverseUnit = 1 / unit;
    const double a = p[0], c = p[2], inverseB = 1 / p[1];
    const std::array<long double, 10> s =
        sharedBlockSums<10>(run.size(), [&](std::size_t i, std::array<double, 10> &sums) {
            const double t = (run.scaled(i) - c) * inverseB;
            const double h = std::sqrt(1 + t * t);
            const double w = weighted ? run.weight(i) : 1.0;
            const double r = a * h - widths[i] * inverseUnit;
            // ∂/∂a, ∂/∂b and ∂/∂c of a·h.
            const double k = a * inverseB / h;
            const double j0 = h, j1 = -k * t * t, j2 = -k * t;
            const double wj0 = w * j0, wj1 = w * j1, wj2 = w * j2;
            sums[0] += w * r * r;
            sums[1] += wj0 * j0, sums[2] += wj0 * j1, sums[3] += wj0 * j2;
            sums[4] += wj1 * j1, sums[5] += wj1 * j2, sums[6] += wj2 * j2;
            sums[7] += wj0 * r, sums[8] += wj1 * r, sums[9] += wj2 * r;
        });
    return {s[0], symmetricOf(s[1], s[2], s[3], s[4], s[5], s[6]), {s[7], s[8], s[9]}};
}

Pass passAt(const Run &run, const Parameters &p, double unit)
{
    return run.weighted() ? passAt<true>(run, p, unit) : passAt<false>(run, p, unit);
}

/// A rough start taken from the data, in widths of `unit`: the vertex at the lowest reading, a
/// the lowest width, and b from how far the widths at the two ends of the run have grown.
Parameters roughStartOf(const Run &run, double unit)
{
    const std::vector<double> &widths = run.widths();
    std::size_t lowest = 0;
    double highestWidth = widths[0];
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (widths[i] < widths[lowest])
            lowest = i;
        highestWidth = std::max(highestWidth, widths[i]);
    }
    const double c = run.scaled(lowest);
    const double lowestWidth = widths[lowest] / unit;
    highestWidth /= unit;
    // A width of zero or below fits no hyperbola; start from a tenth of the highest instead.
    const double a = lowestWidth > 0 ? lowestWidth : highestWidth > 0 ? highestWidth / 10 : 1;
    double bSum = 0;
    int bCount = 0;
    // The run's two ends, wherever in it they are.
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < widths.size(); ++i) {
        if (run.scaled(i) < run.scaled(first))
            first = i;
        if (run.scaled(i) > run.scaled(last))
            last = i;
    }
    for (const std::size_t end : {first, last}) {
        const double w = widths[end] / unit;
        const double distance = std::abs(run.scaled(end) - c);
        if (w > a && distance > 0) {
            bSum += a * distance / std::sqrt(w * w - a * a);
            ++bCount;
        }
    }
    return {a, bCount > 0 ? bSum / bCount : 1.0, c};
}

/// The start: squared, the hyperbola is the parabola w² = a² + (a/b)²·(u - c)², which linear
/// least squares on the squared widths fits in one pass; on a run near a hyperbola that start
/// leaves Levenberg–Marquardt only a few steps. A start needs no more than a thousand or so
/// readings spread over the run. Where that parabola has no minimum above zero, the rough start
/// instead.
Parameters startOf(const Run &run, double unit)
{
    const std::size_t stride = std::max<std::size_t>(1, run.size() / 1024);
    const auto n = static_cast<Eigen::Index>((run.size() + stride - 1) / stride);
    Eigen::MatrixXd design(n, 3);
    Eigen::VectorXd squares(n);
    for (Eigen::Index row = 0; row < n; ++row) {
        const auto i = static_cast<Eigen::Index>(static_cast<std::size_t>(row) * stride);
        const double u = run.scaled(static_cast<std::size_t>(i));
        const double root = run.rootWeight(static_cast<std::size_t>(i));
        const double width = run.widths()[static_cast<std::size_t>(i)] / unit;
        design.row(row) << root, u * root, u * u * root;
        squares[row] = width * width * root;
    }
    const LinearSolution squared = solveLeastSquares(design, squares);
    if (squared.fullRank && squared.coefficients[2] > 0) {
        const double gamma = squared.coefficients[2];
        const double c = -squared.coefficients[1] / (2 * gamma);
        const double a2 = squared.coefficients[0] - gamma * c * c;
        if (a2 > 0 && std::isfinite(a2) && std::isfinite(c)) {
            return {std::sqrt(a2), std::sqrt(a2 / gamma), c};
        }
    }
    return roughStartOf(run, unit);
}

/// Where Levenberg–Marquardt ended, with the pass there and how many passes it took.
struct Minimum {
    Parameters p;
    Pass pass;
    int evaluations = 0;
    bool converged = false;
};

/// How small a relative change the search looks for, in the parameters or in the SSE: beyond
/// it double precision cannot improve the fit.
constexpr long double tolerance = 1e-12L;
/// The rounding of an SSE, relative to it.
constexpr long double epsilon = std::numeric_limits<double>::epsilon();

/// Whether `step` changes the parameters `p` by no more than a relative 10⁻¹², sizes measured
/// as MINPACK measures them, scaled by the columns' norms √(JᵀWJ)ᵢᵢ: beyond that double
/// precision cannot improve the fit.
bool negligible(const Vector3L &step, const Pass &pass, const Parameters &p)
{
    long double stepSize = 0;
    long double size = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const long double scale = std::sqrt(pass.normal[i][i]);
        stepSize += scale * scale * step[i] * step[i];
        size += scale * scale * p[i] * p[i];
    }
    return stepSize <= tolerance * tolerance * size;
}

/// How far the linear model at `pass` promises `step` lowers the SSE: -(2·gᵀδ + δᵀ·JᵀWJ·δ).
long double predictedFall(const Pass &pass, const Vector3L &step)
{
    long double predicted = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        long double row = 0;
        for (std::size_t j = 0; j < 3; ++j)
            row += pass.normal[i][j] * step[j];
        predicted -= step[i] * (2 * pass.gradient[i] + row);
    }
    return predicted;
}

/// Levenberg–Marquardt from `p`, with Marquardt's scaling of the damping by the diagonal of
/// JᵀWJ. It has converged when a step taken reduces the SSE by no more than a relative 10⁻¹²,
/// as the linear model predicted, or when the next step changes the parameters by no more than
/// a relative 10⁻¹², each scaled by its column of J: beyond that double precision cannot improve
/// the fit; or when the curve meets the readings to within rounding.
Minimum minimise(const Run &run, Parameters p, double unit)
{
    constexpr int mostEvaluations = 2000;
    const long double exact = epsilon * (run.totalSumOfSquares() / unit / unit);
    Minimum minimum{p, passAt(run, p, unit), 1, false};
    Pass &pass = minimum.pass;
    long double damping = 1e-3L;
    while (minimum.evaluations < mostEvaluations) {
        // A curve through every reading to within rounding: R² is 1 in double precision,
        // however the parameters would still move.
        if (!(pass.sse > exact)) {
            minimum.converged = pass.sse <= exact;
            break;
        }
        Matrix3L damped = pass.normal;
        for (std::size_t i = 0; i < 3; ++i)
            damped[i][i] += damping * std::max(pass.normal[i][i], 1e-300L);
        const std::optional<Cholesky3> factor = Cholesky3::of(damped);
        if (!factor) {
            damping *= 10;
            if (damping > 1e30L)
                break;
            continue;
        }
        const Vector3L step =
            factor->solve({-pass.gradient[0], -pass.gradient[1], -pass.gradient[2]});
        if (negligible(step, pass, minimum.p)) {
            minimum.converged = true;
            break;
        }
        Parameters trial{};
        for (std::size_t i = 0; i < 3; ++i)
            trial[i] = minimum.p[i] + static_cast<double>(step[i]);
        const Pass next = passAt(run, trial, unit);
        ++minimum.evaluations;
        const long double predicted = predictedFall(pass, step);
        if (next.sse < pass.sse) {
            const long double actual = pass.sse - next.sse;
            const bool settled =
                actual <= tolerance * pass.sse && predicted <= tolerance * pass.sse;
            minimum.p = trial;
            pass = next;
            damping /= 10;
            if (settled) {
                minimum.converged = true;
                break;
            }
        } else if (predicted <= 8 * epsilon * pass.sse &&
                   next.sse - pass.sse <= 8 * epsilon * pass.sse) {
            // A step promising less than the SSE's rounding, refused by that rounding alone:
            // the SSE cannot tell the two points apart, and the linear model puts the step's
            // nearer the minimum. Taken, the next step is negligible where damping this one
            // down to nothing would spend a pass for each tenfold.
            minimum.p = trial;
            pass = next;
        } else {
            damping *= 10;
        }
    }
    return minimum;
}

} // namespace

Solution fitHyperbola(const Run &run)
{
    const double unit = widthUnitOf(run);
    Minimum minimum = minimise(run, startOf(run, unit), unit);
    Parameters &p = minimum.p;
    const bool finite = std::all_of(p.begin(), p.end(), [](double v) { return std::isfinite(v); });
    if (!minimum.converged || !finite || p[1] == 0)
        throw Error("the hyperbola fit did not converge in " + std::to_string(minimum.evaluations) +
                    " evaluations; the readings may not follow a hyperbola: check them, or "
                    "fit another model");
    // Back to the widths' own unit.
    p[0] *= unit;
    if (!(p[0] > 0))
        throw Error("the hyperbola fit gives a minimum width a = " + numberText(p[0]) +
                    ", not above zero; the readings do not follow a hyperbola");
    // The covariance is (JᵀWJ)⁻¹ at the solution, which the last pass gave.
    const std::optional<Cholesky3> factor = Cholesky3::of(minimum.pass.normal);
    if (!factor)
        throw Error("the hyperbola fit is degenerate: its parameters cannot all be told apart "
                    "from these readings; fit another model");
    // b enters squared: its sign is free, and the model's b is the positive one. In the
    // widths' own unit J = J'·diag(1, unit, unit), and turning b turns the signs of its
    // covariances.
    const Eigen::Vector3d toUnit(1, (p[1] < 0 ? -1 : 1) / unit, 1 / unit);
    const Eigen::MatrixXd inverseNormal =
        toUnit.asDiagonal() * factor->inverse() * toUnit.asDiagonal();
    p[1] = std::abs(p[1]);

    Solution solution;
    solution.bestFocusScaled = p[2];
    solution.gradient = Eigen::Vector3d(0, 0, 1);
    solution.inverseNormal = inverseNormal;
    // Rows for leverages, which need no last bit: multiplied by 1/b rather than divided by b.
    solution.jacobianRows = [&run, a = p[0], inverseB = 1 / p[1], c = p[2]](std::size_t first,
                                                                            JacobianRows &rows) {
        for (Eigen::Index k = 0; k < rows.rows(); ++k) {
            const std::size_t i = first + static_cast<std::size_t>(k);
            const double t = (run.scaled(i) - c) * inverseB;
            const double h = std::sqrt(1 + t * t);
            const double root = run.rootWeight(i);
            const double slope = root * a * inverseB / h;
            rows(k, 0) = root * h;
            rows(k, 1) = -slope * t * t;
            rows(k, 2) = -slope * t;
        }
    };
    // One side's b larger than the other's: b·∂w/∂b, of opposite signs on the two sides.
    solution.misfitColumn = [&run, a = p[0], inverseB = 1 / p[1], c = p[2]](std::size_t i) {
        const double t = (run.scaled(i) - c) * inverseB;
        return std::copysign(a * t * t / std::sqrt(1 + t * t), t);
    };
    solution.scaled = valuesOf(HyperbolaShape{.a = p[0], .b = p[1], .c = p[2]});
    solution.parameters = valuesOf(HyperbolaShape{
        .a = p[0], .b = p[1] * run.halfSpan(), .c = run.centre() + run.halfSpan() * p[2]});
    return solution;
}

} // namespace fit
