// w = a·√(1 + ((x - c)/b)²) by Levenberg–Marquardt (Eigen's port of MINPACK's lmder), in the
// scaled positions u of the run: w = a·√(1 + ((u - c')/b')²) with c = centre + halfSpan·c' and
// b = halfSpan·|b'|.

#include "model_fits.h"

#include "fit/error.h"
#include "least_squares.h"
#include "number_text.h"
#include "shapes.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>

#include <algorithm>
#include <cmath>

namespace fit {

namespace {

/// The power of two nearest above the largest width: the fit runs on widths in that unit, so
/// that it takes the same steps whatever unit the widths are given in, and its tolerances and
/// rank tests mean the same.
double widthUnitOf(const Run &run)
{
    const double largest = widthsOf(run).cwiseAbs().maxCoeff();
    int exponent = 0;
    std::frexp(largest, &exponent);
    return std::ldexp(1.0, exponent);
}

struct HyperbolaResiduals {
    const Run &run;
    Eigen::Map<const Eigen::VectorXd> roots;
    Eigen::VectorXd widths;
    double unit;

    explicit HyperbolaResiduals(const Run &r)
        : run(r), roots(rootWeightsOf(r)), widths(widthsOf(r) / widthUnitOf(r)),
          unit(widthUnitOf(r))
    {
    }

    Eigen::Index values() const { return widths.size(); }

    int operator()(const Eigen::VectorXd &p, Eigen::VectorXd &residuals) const
    {
        for (Eigen::Index i = 0; i < widths.size(); ++i) {
            const double t = (run.scaled(static_cast<std::size_t>(i)) - p[2]) / p[1];
            residuals[i] = roots[i] * (p[0] * std::sqrt(1 + t * t) - widths[i]);
        }
        return 0;
    }

    int df(const Eigen::VectorXd &p, Eigen::MatrixXd &jacobian) const
    {
        for (Eigen::Index i = 0; i < widths.size(); ++i) {
            const double t = (run.scaled(static_cast<std::size_t>(i)) - p[2]) / p[1];
            const double h = std::sqrt(1 + t * t);
            jacobian(i, 0) = roots[i] * h;
            jacobian(i, 1) = -roots[i] * p[0] * t * t / (p[1] * h);
            jacobian(i, 2) = -roots[i] * p[0] * t / (p[1] * h);
        }
        return 0;
    }
};

/// A rough start taken from the data: the vertex at the lowest reading, a the lowest width, and
/// b from how far the widths at the two ends of the run have grown.
Eigen::VectorXd roughStartOf(const Run &run, const Eigen::VectorXd &widths)
{
    const auto width = [&](std::size_t i) { return widths[static_cast<Eigen::Index>(i)]; };
    std::size_t lowest = 0;
    for (std::size_t i = 1; i < run.size(); ++i)
        if (width(i) < width(lowest))
            lowest = i;
    const double highestWidth = widths.maxCoeff();
    const double c = run.scaled(lowest);
    // A width of zero or below fits no hyperbola; start from a tenth of the highest instead.
    const double a = width(lowest) > 0 ? width(lowest) : highestWidth > 0 ? highestWidth / 10 : 1;
    double bSum = 0;
    int bCount = 0;
    for (const std::size_t end : {std::size_t{0}, run.size() - 1}) {
        const double w = width(end);
        const double distance = std::abs(run.scaled(end) - c);
        if (w > a && distance > 0) {
            bSum += a * distance / std::sqrt(w * w - a * a);
            ++bCount;
        }
    }
    Eigen::VectorXd start(3);
    start << a, bCount > 0 ? bSum / bCount : 1.0, c;
    return start;
}

/// The start: squared, the hyperbola is the parabola w² = a² + (a/b)²·(u - c)², which linear
/// least squares on the squared widths fits in one pass; on a run near a hyperbola that start
/// leaves Levenberg–Marquardt only a few steps. A start needs no more than a thousand or so
/// readings spread over the run. Where that parabola has no minimum above zero, the rough start
/// instead.
Eigen::VectorXd startOf(const Run &run, const HyperbolaResiduals &residuals)
{
    const std::size_t stride = std::max<std::size_t>(1, run.size() / 1024);
    const auto n = static_cast<Eigen::Index>((run.size() + stride - 1) / stride);
    Eigen::MatrixXd design(n, 3);
    Eigen::VectorXd squares(n);
    for (Eigen::Index row = 0; row < n; ++row) {
        const auto i = static_cast<Eigen::Index>(static_cast<std::size_t>(row) * stride);
        const double u = run.scaled(static_cast<std::size_t>(i));
        const double root = residuals.roots[i];
        design.row(row) << root, u * root, u * u * root;
        squares[row] = residuals.widths[i] * residuals.widths[i] * root;
    }
    const LinearSolution squared = solveLeastSquares(design, squares);
    if (squared.fullRank && squared.coefficients[2] > 0) {
        const double gamma = squared.coefficients[2];
        const double c = -squared.coefficients[1] / (2 * gamma);
        const double a2 = squared.coefficients[0] - gamma * c * c;
        if (a2 > 0 && std::isfinite(a2) && std::isfinite(c)) {
            Eigen::VectorXd start(3);
            start << std::sqrt(a2), std::sqrt(a2 / gamma), c;
            return start;
        }
    }
    return roughStartOf(run, residuals.widths);
}

} // namespace

Solution fitHyperbola(const Run &run)
{
    HyperbolaResiduals residuals(run);
    Eigen::VectorXd p = startOf(run, residuals);
    Eigen::LevenbergMarquardt<HyperbolaResiduals> solver(residuals);
    solver.parameters.xtol = 1e-12;
    solver.parameters.ftol = 1e-12;
    solver.parameters.maxfev = 2000;
    const Eigen::LevenbergMarquardtSpace::Status status = solver.minimize(p);
    // The three "tolerance too small" ends mean the fit cannot improve in double precision: it
    // is as converged as it can be.
    using Eigen::LevenbergMarquardtSpace::Status;
    const bool converged = status == Status::RelativeReductionTooSmall ||
                           status == Status::RelativeErrorTooSmall ||
                           status == Status::RelativeErrorAndReductionTooSmall ||
                           status == Status::CosinusTooSmall || status == Status::FtolTooSmall ||
                           status == Status::XtolTooSmall || status == Status::GtolTooSmall;
    if (!converged || !p.allFinite() || p[1] == 0)
        throw Error("the hyperbola fit did not converge in " + std::to_string(solver.nfev) +
                    " evaluations; the readings may not follow a hyperbola: check them, or "
                    "fit another model");
    // Back to the widths' own unit.
    p[0] *= residuals.unit;
    if (!(p[0] > 0))
        throw Error("the hyperbola fit gives a minimum width a = " + numberText(p[0]) +
                    ", not above zero; the readings do not follow a hyperbola");
    // b enters squared: its sign is free, and the model's b is the positive one.
    const double bSign = p[1] < 0 ? -1 : 1;
    p[1] = std::abs(p[1]);

    // The covariance comes from the triangular factor of the solver's last Jacobian, J·P = Q·R,
    // so JᵀJ = (R·Pᵀ)ᵀ(R·Pᵀ): factorising the 3 x 3 R·Pᵀ gives (JᵀJ)⁻¹ without another pass
    // over the run. That Jacobian is the one of the last step's start, which at convergence
    // differs from the solution by less than the tolerance.
    const Eigen::MatrixXd r = solver.fjac.topLeftCorner(3, 3).triangularView<Eigen::Upper>();
    const std::optional<Eigen::MatrixXd> inverseNormal =
        inverseNormalOfColumns(r * solver.permutation.transpose());
    if (!inverseNormal)
        throw Error("the hyperbola fit is degenerate: its parameters cannot all be told apart "
                    "from these readings; fit another model");

    Solution solution;
    solution.bestFocusScaled = p[2];
    solution.gradient = Eigen::Vector3d(0, 0, 1);
    // In the widths' own unit, J = J'·diag(1, unit, unit); and for the positive b.
    const Eigen::Vector3d toUnit(1, bSign / residuals.unit, 1 / residuals.unit);
    solution.inverseNormal = toUnit.asDiagonal() * *inverseNormal * toUnit.asDiagonal();
    // The Jacobian at the solution, for the readings' leverages, in the widths' own unit too.
    Eigen::VectorXd scaledP = p;
    scaledP[0] /= residuals.unit;
    solution.jacobian.resize(static_cast<Eigen::Index>(run.size()), 3);
    residuals.df(scaledP, solution.jacobian);
    solution.jacobian =
        solution.jacobian * Eigen::Vector3d(1, residuals.unit, residuals.unit).asDiagonal();
    solution.scaled = valuesOf(HyperbolaShape{.a = p[0], .b = p[1], .c = p[2]});
    solution.parameters = valuesOf(HyperbolaShape{
        .a = p[0], .b = p[1] * run.halfSpan(), .c = run.centre() + run.halfSpan() * p[2]});
    return solution;
}

} // namespace fit
