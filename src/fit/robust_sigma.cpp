// Sigma of best focus that stays honest where the model's curve is not the run's shape; the
// coverage it reaches on simulated runs is in docs/sigma.md.

#include "robust_sigma.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>

namespace fit {

namespace {

/// The sandwich gᵀ(JᵀWJ)⁻¹·M·(JᵀWJ)⁻¹g, M = Σ e_i²·x_i·x_iᵀ / (1 - h_i)², e_i and x_i the
/// weighted residuals and Jacobian rows and h_i the leverages (HC3): the spread of best focus
/// from the residuals as they are, which a curve of the wrong shape leaves large where it
/// misses, rather than from one scale for them all.
template <int p>
double sandwichSpread(const ModelRow &row, const Run &run, const Solution &solution)
{
    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::Matrix<double, p, p> inverseNormal = solution.inverseNormal;
    const Eigen::Matrix<double, p, 1> z = inverseNormal * solution.gradient;
    JacobianRows rows;
    double spread = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        const Eigen::Index inBlock = i % jacobianBlock;
        if (inBlock == 0) {
            rows.resize(std::min(jacobianBlock, n - i), p);
            solution.jacobianRows(static_cast<std::size_t>(i), rows);
        }
        const Eigen::Matrix<double, p, 1> x = rows.row(inBlock).transpose();
        // A reading that fixes a parameter alone has no residual to scale up.
        const double free = std::max(1 - x.dot(inverseNormal * x), 1e-3);
        const double residual =
            weightedResidual(row, run, solution.scaled, static_cast<std::size_t>(i));
        const double along = x.dot(z) * residual / free;
        spread += along * along;
    }
    return spread;
}

/// How far best focus would move, in scaled positions, were the model's misfit column freed:
/// one Gauss–Newton step of the model with that column added, from the fit; and gᵀ(C' - C)g/s²,
/// C' the covariance with the column and C without, how far it moves by chance alone on a run
/// of the model's own shape.
struct MisfitShift {
    double shift = 0;
    double chanceSpread = 0;
};

template <int p>
MisfitShift misfitShiftOf(const ModelRow &row, const Run &run, const Solution &solution)
{
    constexpr int q = p + 1;
    const auto n = static_cast<Eigen::Index>(run.size());
    Eigen::Matrix<double, q, q> normal = Eigen::Matrix<double, q, q>::Zero();
    double load = 0;
    Eigen::Matrix<double, q, 1> full;
    JacobianRows rows;
    for (Eigen::Index i = 0; i < n; ++i) {
        const Eigen::Index inBlock = i % jacobianBlock;
        if (inBlock == 0) {
            rows.resize(std::min(jacobianBlock, n - i), p);
            solution.jacobianRows(static_cast<std::size_t>(i), rows);
        }
        const auto at = static_cast<std::size_t>(i);
        full.template head<p>() = rows.row(inBlock).transpose();
        full[p] = run.rootWeight(at) * solution.misfitColumn(at);
        normal.noalias() += full * full.transpose();
        load += full[p] * weightedResidual(row, run, solution.scaled, at);
    }
    const Eigen::LDLT<Eigen::Matrix<double, q, q>> factor(normal);
    if (factor.info() != Eigen::Success)
        return {};
    // The fit's own columns are orthogonal to its residuals: only the new column's load moves
    // the parameters.
    Eigen::Matrix<double, q, 1> right = Eigen::Matrix<double, q, 1>::Zero();
    right[p] = load;
    const Eigen::Matrix<double, q, 1> step = factor.solve(right);
    Eigen::Matrix<double, q, 1> gradient = Eigen::Matrix<double, q, 1>::Zero();
    gradient.template head<p>() = solution.gradient;
    const double spreadWith = gradient.dot(factor.solve(gradient));
    const double spread = solution.gradient.dot(solution.inverseNormal * solution.gradient);
    if (!step.allFinite() || !std::isfinite(spreadWith))
        return {};
    return {gradient.dot(step), std::max(spreadWith - spread, 0.0)};
}

/// The standard error of best focus in position units, robust to a curve of the wrong shape:
/// the sandwich spread, and, added to it, the square of how much further best focus would move
/// were the model's misfit column freed than it moves so by chance. NaN when no residual is
/// left.
template <int p>
double robustSigmaOf(const ModelRow &row, const Run &run, const Solution &solution, double sse)
{
    const double spread = sandwichSpread<p>(row, run, solution);
    const double s2 = sse / static_cast<double>(run.size() - p);
    double excess = 0;
    if (solution.misfitColumn) {
        const MisfitShift misfit = misfitShiftOf<p>(row, run, solution);
        excess = std::max(misfit.shift * misfit.shift - s2 * misfit.chanceSpread, 0.0);
    }
    return run.halfSpan() * std::sqrt(spread + excess);
}

} // namespace

double sigmaOf(const ModelRow &row, const Run &run, const Solution &solution, double sse)
{
    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());
    if (run.size() <= parameterCount)
        return std::nan("");
    // Residuals at the level of rounding have no shape to be robust to: s·√(gᵀ(JᵀWJ)⁻¹g)
    // tells that best focus is as exact as they are.
    if (!(sse > 1e-24 * run.totalSumOfSquares())) {
        const double spread = solution.gradient.dot(solution.inverseNormal * solution.gradient);
        const double s2 = sse / static_cast<double>(run.size() - parameterCount);
        return run.halfSpan() * std::sqrt(s2 * std::max(spread, 0.0));
    }
    return parameterCount == 3 ? robustSigmaOf<3>(row, run, solution, sse)
                               : robustSigmaOf<4>(row, run, solution, sse);
}

} // namespace fit
