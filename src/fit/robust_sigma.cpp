// Sigma of best focus that stays honest where the model's curve is not the run's shape; the
// coverage it reaches on simulated runs is in docs/sigma.md.

#include "robust_sigma.h"

#include "fit/student_t.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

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
    JacobianReader rows(solution, n, p);
    double spread = 0;
    for (Eigen::Index i = 0; i < n; ++i) {
        const Eigen::Matrix<double, p, 1> x = rows.row(i).transpose();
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
    JacobianReader rows(solution, n, p);
    for (Eigen::Index i = 0; i < n; ++i) {
        const auto at = static_cast<std::size_t>(i);
        full.template head<p>() = rows.row(i).transpose();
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

/// The share of a move of best focus to count as the model's error, from the move and its
/// spread by chance alone (a variance): the move in its own spreads, none within one, whole
/// from one and a half on, in proportion between. √(d² − V_d), the move's square less
/// chance's, falls short of a move several spreads beyond chance by a share that, on runs
/// whose sides differ, left the truth outside ±sigma in a few more runs in a hundred.
double shareBeyondChance(double move, double chanceSpread)
{
    const double spreads =
        chanceSpread > 0 ? std::abs(move) / std::sqrt(chanceSpread) : (move != 0 ? 2.0 : 0.0);
    return std::clamp((spreads - 1) / 0.5, 0.0, 1.0);
}

/// Sigma of best focus robust to a curve of the wrong shape, in scaled positions, with the move
/// of best focus were the model's misfit column freed and the spread of best focus after it
/// (the sandwich's and the move's by chance): nothing of the move where the column cannot be
/// freed.
struct Unsided {
    double sigma = 0;
    std::optional<double> shift;
    double grownSpread = 0;
};

/// The sandwich spread, and, added to it, the move of best focus were the model's misfit column
/// freed, in the share beyond chance (shareBeyondChance) as a bias, and that share of the
/// move's spread by chance. NaN when no residual is left.
template <int p>
Unsided robustSigmaOf(const ModelRow &row, const Run &run, const Solution &solution, double sse)
{
    const double spread = sandwichSpread<p>(row, run, solution);
    const double s2 = sse / static_cast<double>(run.size() - p);
    if (!solution.misfitColumn)
        return {std::sqrt(spread), std::nullopt, 0};
    const MisfitShift misfit = misfitShiftOf<p>(row, run, solution);
    const double chance = s2 * misfit.chanceSpread;
    const double share = shareBeyondChance(misfit.shift, chance);
    const double counted = share * misfit.shift;
    return {std::sqrt(spread + counted * counted + share * chance), misfit.shift, spread + chance};
}

/// The model grown by its misfit column, and its shape column where it has one, fitted by one
/// linear step from the fit: how far best focus moves, and the spreads under the readings' noise
/// of the model's best focus and of that move, in scaled positions. The noise of each reading is
/// read from the grown model's residual, e'²/(1 - h') (HC2), which a side the model cannot
/// follow no longer inflates.
struct Grown {
    double shift = 0;
    double spread = 0;
    double shiftSpread = 0;

    /// Adds a reading's noise, read from its residual and leverage in the grown model, carried
    /// to the model's best focus by `own` and to the move by `moved`.
    void addReading(double residual, double leverage, double own, double moved)
    {
        // A reading that fixes a parameter alone has no residual to scale up.
        const double free = std::max(1 - leverage, 1e-3);
        const double noise = residual * residual / free;
        spread += own * own * noise;
        shiftSpread += moved * moved * noise;
    }

    /// Itself, or nothing where a spread overflowed or is not a number.
    std::optional<Grown> finite() const
    {
        if (!std::isfinite(spread) || !std::isfinite(shiftSpread))
            return std::nullopt;
        return *this;
    }
};

template <int p, int q>
std::optional<Grown> grownOf(const ModelRow &row, const Run &run, const Solution &solution)
{
    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::Matrix<double, p, 1> z =
        Eigen::Matrix<double, p, p>(solution.inverseNormal) * solution.gradient;
    Eigen::Matrix<double, q, q> normal = Eigen::Matrix<double, q, q>::Zero();
    Eigen::Matrix<double, q, 1> load = Eigen::Matrix<double, q, 1>::Zero();
    Eigen::Matrix<double, q, 1> full;
    JacobianReader rows(solution, n, p);
    // Reading i's row of the grown model, from the block of the model's rows it lies in.
    const auto rowOf = [&](Eigen::Index i) {
        const auto at = static_cast<std::size_t>(i);
        full.template head<p>() = rows.row(i).transpose();
        full[p] = run.rootWeight(at) * solution.misfitColumn(at);
        if constexpr (q > p + 1)
            full[p + 1] = run.rootWeight(at) * solution.shapeColumn(at);
        return weightedResidual(row, run, solution.scaled, at);
    };
    for (Eigen::Index i = 0; i < n; ++i) {
        const double residual = rowOf(i);
        normal.noalias() += full * full.transpose();
        load += full * residual;
    }
    const Eigen::LDLT<Eigen::Matrix<double, q, q>> factor(normal);
    if (factor.info() != Eigen::Success)
        return std::nullopt;
    const Eigen::Matrix<double, q, q> inverseGrown =
        factor.solve(Eigen::Matrix<double, q, q>::Identity());
    const Eigen::Matrix<double, q, 1> step = inverseGrown * load;
    Eigen::Matrix<double, q, 1> gradient = Eigen::Matrix<double, q, 1>::Zero();
    gradient.template head<p>() = solution.gradient;
    const Eigen::Matrix<double, q, 1> zGrown = inverseGrown * gradient;
    if (!inverseGrown.allFinite() || !step.allFinite())
        return std::nullopt;
    Grown grown;
    grown.shift = gradient.dot(step);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double residual = rowOf(i) - full.dot(step);
        const double own = full.template head<p>().dot(z);
        grown.addReading(residual, full.dot(inverseGrown * full), own, full.dot(zGrown) - own);
    }
    return grown.finite();
}

/// Runs of at most this many readings have a model with Solution::grownWidth grown in full;
/// longer ones by the one step, which keeps a million readings to two passes.
constexpr std::size_t readingsGrownInFullAtMost = 500;

/// The grown model solved in full (Solution::grownWidth) by Gauss–Newton from the model's fit,
/// its derivatives by central differences: the move of best focus to the grown model's, and the
/// spreads of the model's best focus and of that move under the noise the grown model's
/// residuals and leverages show (HC2), as grownOf gives them for one step. Nothing where it
/// cannot be solved.
template <int p, int q> std::optional<Grown> solvedGrownOf(const Run &run, const Solution &solution)
{
    constexpr int mostSteps = 20;
    using Vector = Eigen::Matrix<double, q, 1>;
    const auto n = static_cast<Eigen::Index>(run.size());
    Vector grown = Vector::Zero();
    for (Eigen::Index j = 0; j < p; ++j)
        grown[j] = solution.scaled[static_cast<std::size_t>(j)];
    const auto residualsAt = [&](const Vector &at, Eigen::VectorXd &residuals) {
        const std::span<const double> shape(at.data(), q);
        for (Eigen::Index i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(i);
            residuals[i] =
                (run.widths()[k] - solution.grownWidth(shape, run.scaled(k))) * run.rootWeight(k);
        }
        return residuals.squaredNorm();
    };
    // Steps in the unit of the shape, which the widths set: a run whose widths are all in
    // another unit grows the same.
    const double unit = grown.norm();
    const auto stepOf = [unit](double value) { return 1e-6 * (std::abs(value) + 1e-2 * unit); };
    Eigen::VectorXd high(n), low(n);
    const auto rowsAt = [&](const Vector &at, Eigen::Matrix<double, Eigen::Dynamic, q> &rows) {
        for (Eigen::Index j = 0; j < q; ++j) {
            Vector up = at, down = at;
            const double h = stepOf(at[j]);
            up[j] += h;
            down[j] -= h;
            residualsAt(up, high);
            residualsAt(down, low);
            // The rows of the widths, the residuals' negatives.
            rows.col(j) = (low - high) / (2 * h);
        }
    };
    Eigen::VectorXd residuals(n), trial(n);
    Eigen::Matrix<double, Eigen::Dynamic, q> rows(n, q);
    double sse = residualsAt(grown, residuals);
    for (int step = 0; step < mostSteps; ++step) {
        rowsAt(grown, rows);
        const Vector move = (rows.transpose() * rows).ldlt().solve(rows.transpose() * residuals);
        if (!move.allFinite())
            return std::nullopt;
        // Halved until the sum of squares falls: a step may carry readings across the kink.
        double share = 1;
        bool taken = false;
        for (int halving = 0; halving < 10 && !taken; ++halving, share /= 2) {
            const double trialSse = residualsAt(grown + share * move, trial);
            if (trialSse < sse) {
                grown += share * move;
                residuals.swap(trial);
                sse = trialSse;
                taken = true;
            }
        }
        if (!taken || share * move.norm() < 1e-9 * unit)
            break;
    }
    rowsAt(grown, rows);
    const Eigen::LDLT<Eigen::Matrix<double, q, q>> factor(rows.transpose() * rows);
    if (factor.info() != Eigen::Success)
        return std::nullopt;
    const Eigen::Matrix<double, q, q> inverseGrown =
        factor.solve(Eigen::Matrix<double, q, q>::Identity());
    const auto focusAt = [&solution](const Vector &at) {
        return solution.grownBestFocus(std::span<const double>(at.data(), q));
    };
    Vector gradient;
    for (Eigen::Index j = 0; j < q; ++j) {
        Vector up = grown, down = grown;
        const double h = stepOf(grown[j]);
        up[j] += h;
        down[j] -= h;
        gradient[j] = (focusAt(up) - focusAt(down)) / (2 * h);
    }
    const Vector zGrown = inverseGrown * gradient;
    const Eigen::Matrix<double, p, 1> z =
        Eigen::Matrix<double, p, p>(solution.inverseNormal) * solution.gradient;
    if (!inverseGrown.allFinite() || !zGrown.allFinite())
        return std::nullopt;
    Grown result;
    result.shift = focusAt(grown) - solution.bestFocusScaled;
    JacobianReader modelRows(solution, n, p);
    for (Eigen::Index i = 0; i < n; ++i) {
        const Vector x = rows.row(i).transpose();
        const double own = modelRows.row(i).dot(z.transpose());
        result.addReading(residuals[i], x.dot(inverseGrown * x), own, x.dot(zGrown) - own);
    }
    return result.finite();
}

/// The half-width about zero that holds 68.27 % of N(mean, sd²), as ±1 holds of N(0, 1).
double oneSigmaReachOf(double mean, double sd)
{
    mean = std::abs(mean);
    if (!(sd > 0))
        return mean;
    const double oneSigmaShare = std::erf(1 / std::sqrt(2.0));
    const auto held = [&](double reach) {
        return (std::erf((reach - mean) / (sd * std::sqrt(2.0))) +
                std::erf((reach + mean) / (sd * std::sqrt(2.0)))) /
               2;
    };
    double low = 0, high = mean + sd;
    for (int k = 0; k < 60; ++k) {
        const double middle = (low + high) / 2;
        (held(middle) < oneSigmaShare ? low : high) = middle;
    }
    return (low + high) / 2;
}

/// Sigma of a model whose misfit column frees a side, in scaled positions, with the grown model
/// it comes from and that model's number of columns.
struct Sided {
    double sigma = 0;
    Grown grown;
    std::size_t grownColumns = 0;
};

/// Sigma of a model whose misfit column frees a side, in scaled positions: best focus lies off
/// the truth by the share of the move to the grown model's that is beyond chance, give or take
/// the model's own spread and, in that share, the move's: the reach about it that holds
/// 68.27 % of that. Nothing where the grown model leaves fewer than two residuals, cannot be
/// solved or leaves none of the noise.
template <int p>
std::optional<Sided> sidedSigmaOf(const ModelRow &row, const Run &run, const Solution &solution)
{
    const bool withShape = static_cast<bool>(solution.shapeColumn);
    const auto grownColumns = static_cast<std::size_t>(p + 1 + (withShape ? 1 : 0));
    if (run.size() < grownColumns + 2)
        return std::nullopt;
    const bool inFull = solution.grownWidth && run.size() <= readingsGrownInFullAtMost;
    const std::optional<Grown> grown = withShape ? (inFull ? solvedGrownOf<p, p + 2>(run, solution)
                                                           : grownOf<p, p + 2>(row, run, solution))
                                                 : (inFull ? solvedGrownOf<p, p + 1>(run, solution)
                                                           : grownOf<p, p + 1>(row, run, solution));
    if (!grown)
        return std::nullopt;
    const double share = shareBeyondChance(grown->shift, grown->shiftSpread);
    const double sigma = oneSigmaReachOf(share * grown->shift,
                                         std::sqrt(grown->spread + share * grown->shiftSpread));
    // Residuals the grown model takes up whole say nothing of the noise.
    if (!(sigma > 0))
        return std::nullopt;
    return Sided{sigma, *grown, grownColumns};
}

/// The standard error of best focus in scaled positions where the sided form does not apply:
/// for the trend, and where the grown model leaves too few residuals, robustSigmaOf; where the
/// residuals are rounding, s·√(gᵀ(JᵀWJ)⁻¹g).
Unsided unsidedSigmaOf(const ModelRow &row, const Run &run, const Solution &solution, double sse,
                       bool rounding)
{
    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());
    // Residuals at the level of rounding have no shape to be robust to: s·√(gᵀ(JᵀWJ)⁻¹g)
    // tells that best focus is as exact as they are.
    if (rounding) {
        const double spread = solution.gradient.dot(solution.inverseNormal * solution.gradient);
        const double s2 = sse / static_cast<double>(run.size() - parameterCount);
        return {std::sqrt(s2 * std::max(spread, 0.0)), std::nullopt, 0};
    }
    return parameterCount == 3 ? robustSigmaOf<3>(row, run, solution, sse)
                               : robustSigmaOf<4>(row, run, solution, sse);
}

} // namespace

Uncertainty uncertaintyOf(const ModelRow &row, const Run &run, const Solution &solution, double sse)
{
    const auto parameterCount = static_cast<std::size_t>(solution.gradient.size());
    if (run.size() <= parameterCount)
        return {std::nan(""), std::nan(""), std::nan("")};
    const auto tFor = [&run](std::size_t columns) {
        return studentTQuantile(0.025, static_cast<double>(run.size() - columns));
    };
    const bool rounding = !(sse > 1e-24 * run.totalSumOfSquares());
    if (!rounding && solution.misfit == Misfit::side && parameterCount == 3)
        if (const std::optional<Sided> sided = sidedSigmaOf<3>(row, run, solution)) {
            const double scale = run.halfSpan();
            const double own = tFor(parameterCount) * std::sqrt(sided->grown.spread);
            const double grown = tFor(sided->grownColumns) *
                                 std::sqrt(sided->grown.spread + sided->grown.shiftSpread);
            const double shift = sided->grown.shift;
            const double sigma = sided->sigma;
            return {scale * sigma, scale * std::max({sigma, own, grown - shift}),
                    scale * std::max({sigma, own, shift + grown})};
        }
    const Unsided unsided = unsidedSigmaOf(row, run, solution, sse, rounding);
    const double scale = run.halfSpan();
    const double own = tFor(parameterCount) * unsided.sigma;
    // The trend's readings do not tell a rounded bottom from chance either: its interval holds
    // the grown model's too, where one residual is left to it.
    if (unsided.shift && solution.misfit == Misfit::bottom && run.size() > parameterCount + 1) {
        const double shift = *unsided.shift;
        const double grown = tFor(parameterCount + 1) * std::sqrt(unsided.grownSpread);
        return {scale * unsided.sigma, scale * std::max(own, grown - shift),
                scale * std::max(own, shift + grown)};
    }
    return {scale * unsided.sigma, scale * own, scale * own};
}

} // namespace fit
