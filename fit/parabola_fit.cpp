// w = p0 + p1·x + p2·x² by linear least squares, solved as q0 + q1·u + q2·u² in the scaled
// positions u of the run and converted back.

#include "model_fits.h"

#include "fit/error.h"
#include "least_squares.h"
#include "shapes.h"

namespace fit {

Solution fitParabola(const Run &run)
{
    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::VectorXd roots = rootWeightsOf(run);
    Eigen::MatrixXd design(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double u = run.scaled(static_cast<std::size_t>(i));
        // The row and its width are both multiplied by √weight, so each squared residual carries
        // the weight once.
        design.row(i) << roots[i], u * roots[i], u * u * roots[i];
    }
    const LinearSolution solved = solveLeastSquares(design, widthsOf(run).cwiseProduct(roots));
    if (!solved.fullRank)
        throw Error("the parabola needs readings at three or more different positions");
    const double q0 = solved.coefficients[0];
    const double q1 = solved.coefficients[1];
    const double q2 = solved.coefficients[2];
    const double s = run.halfSpan();
    const double x0 = run.centre();
    const double p2 = q2 / (s * s);
    // Refuses zero and NaN as well, so the divisions by q2 below are sound.
    if (!(q2 > 0))
        throw Error("the parabola fitted opens downwards, so it has no minimum: the readings "
                    "do not rise on both sides of focus");

    Solution solution;
    // The vertex, in scaled units, and its derivatives by q0, q1 and q2: q1 = -1 and q2 = 2 give
    // 0.25 and (0, -0.25, -0.125).
    solution.bestFocusScaled = -q1 / (2 * q2);
    solution.gradient = Eigen::Vector3d(0, -1 / (2 * q2), q1 / (2 * q2 * q2));
    solution.inverseNormal = solved.inverseNormal;
    solution.jacobian = std::move(design);
    solution.scaled = valuesOf(ParabolaShape{.p0 = q0, .p1 = q1, .p2 = q2});
    // Expands u = (x - x0) / s. With q = (2, 0, 3), x0 = 100 and s = 10, p is (302, -6, 0.03),
    // which at x = 100 gives 302 - 600 + 300 = 2, the q0 it started from.
    solution.parameters = valuesOf(ParabolaShape{.p0 = q0 - q1 * x0 / s + q2 * (x0 / s) * (x0 / s),
                                                 .p1 = q1 / s - 2 * q2 * x0 / (s * s),
                                                 .p2 = p2});
    return solution;
}

} // namespace fit
