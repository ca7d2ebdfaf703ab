// w = p0 + p1·x + p2·x² by linear least squares, solved as q0 + q1·u + q2·u² in the scaled
// positions u of the run and converted back. The normal equations need only the weighted power
// sums Σw·u^k (k ≤ 4) and Σw·u^k·y (k ≤ 2), one pass over the run.

#include "model_fits.h"

#include "fit/fit_error.h"
#include "normal_equations.h"
#include "shapes.h"

namespace fit {

namespace {

/// Σw, Σwu, Σwu², Σwu³, Σwu⁴, Σwy, Σwuy, Σwu²y; unit weights when `weighted` is false.
template <bool weighted> std::array<long double, 8> powerSums(const Run &run)
{
    const double *widths = run.widths().data();
    return sharedBlockSums<8>(run.size(), [&](std::size_t i, std::array<double, 8> &s) {
        const double u = run.scaled(i);
        const double w = weighted ? run.weight(i) : 1.0;
        const double wu = w * u, wu2 = wu * u, y = widths[i];
        s[0] += w, s[1] += wu, s[2] += wu2, s[3] += wu2 * u, s[4] += wu2 * u * u;
        s[5] += w * y, s[6] += wu * y, s[7] += wu2 * y;
    });
}

} // namespace

Solution fitParabola(const Run &run)
{
    const std::array<long double, 8> s =
        run.weighted() ? powerSums<true>(run) : powerSums<false>(run);
    const std::optional<Cholesky3> factor =
        Cholesky3::of(symmetricOf(s[0], s[1], s[2], s[2], s[3], s[4]));
    if (!factor)
        throw Error("the parabola needs readings at three or more different positions");
    const Vector3L q = factor->solve({s[5], s[6], s[7]});
    const auto q0 = static_cast<double>(q[0]);
    const auto q1 = static_cast<double>(q[1]);
    const auto q2 = static_cast<double>(q[2]);
    const double halfSpan = run.halfSpan();
    const double x0 = run.centre();
    const double p2 = q2 / (halfSpan * halfSpan);
    if (!(q2 > 0))
        throw Error("the parabola fitted opens downwards, so it has no minimum: the readings "
                    "do not rise on both sides of focus");

    Solution solution;
    solution.bestFocusScaled = static_cast<double>(-q[1] / (2 * q[2]));
    solution.gradient = Eigen::Vector3d(0, -1 / (2 * q2), q1 / (2 * q2 * q2));
    solution.inverseNormal = factor->inverse();
    solution.jacobianRows = [&run](std::size_t first, JacobianRows &rows) {
        for (Eigen::Index k = 0; k < rows.rows(); ++k) {
            const std::size_t i = first + static_cast<std::size_t>(k);
            const double u = run.scaled(i);
            const double root = run.rootWeight(i);
            rows(k, 0) = root;
            rows(k, 1) = root * u;
            rows(k, 2) = root * u * u;
        }
    };
    // One side's curvature larger than the other's.
    solution.misfitColumn = [&run, u0 = solution.bestFocusScaled](std::size_t i) {
        const double d = run.scaled(i) - u0;
        return std::copysign(d * d, d);
    };
    // Wings straighter than the parabola's, as star widths' are.
    solution.shapeColumn = [&run, u0 = solution.bestFocusScaled](std::size_t i) {
        const double d = run.scaled(i) - u0;
        return std::abs(d * d * d);
    };
    solution.scaled = valuesOf(ParabolaShape{.p0 = q0, .p1 = q1, .p2 = q2});
    solution.parameters = valuesOf(
        ParabolaShape{.p0 = q0 - q1 * x0 / halfSpan + q2 * (x0 / halfSpan) * (x0 / halfSpan),
                      .p1 = q1 / halfSpan - 2 * q2 * x0 / (halfSpan * halfSpan),
                      .p2 = p2});
    return solution;
}

} // namespace fit
