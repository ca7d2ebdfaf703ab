// The two models made of lines, v and trend: continuous V's whose vertex x0 may lie anywhere in
// the run, with readings at two or more positions on each side (a reading at the vertex counts
// on both). Where x0 lies inside a gap between two neighbouring positions, every reading is on a
// known side and the V is linear in its parameters: one least-squares solve for the gap, whose
// x0 must then land inside it. Otherwise the best V has x0 at a reading's position, and with x0
// fixed it is linear again: one more solve for each position. The least sum of squared residuals
// over all of these is the exact optimum. Running sums make each solve O(1), so the search is
// O(N) once the run is sorted; the winner is then solved again from the readings themselves, by
// QR, and its covariance taken from the Jacobian of the V in (w0, slopes, x0).

#include "model_fits.h"

#include "fit/error.h"
#include "least_squares.h"
#include "shapes.h"

#include <Eigen/Dense>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace fit {

namespace {

/// Weighted sums over a stretch of readings, of the scaled position u and the width y.
struct Sums {
    double w = 0, wu = 0, wy = 0, wuu = 0, wuy = 0, wyy = 0;

    void add(double weight, double u, double y)
    {
        w += weight;
        wu += weight * u;
        wy += weight * y;
        wuu += weight * u * u;
        wuy += weight * u * y;
        wyy += weight * y * y;
    }

    void add(const Sums &other)
    {
        w += other.w;
        wu += other.wu;
        wy += other.wy;
        wuu += other.wuu;
        wuy += other.wuy;
        wyy += other.wyy;
    }

    /// Σw·(u - p) and Σw·(u - p)², Σw·(u - p)·y: the sums of the distance from p.
    double wd(double p) const { return wu - p * w; }
    double wdd(double p) const { return wuu - 2 * p * wu + p * p * w; }
    double wdy(double p) const { return wuy - p * wy; }
};

/// The solution of the normal equations [[a, b], [b, d]]·x = r, by elimination.
Eigen::Vector2d solve2(double a, double b, double d, double r1, double r2)
{
    const double second = (r2 - b * r1 / a) / (d - b * b / a);
    return {(r1 - b * second) / a, second};
}

/// The solution of the arrowhead normal equations [[d1, 0, c1], [0, d2, c2], [c1, c2, e]]·x = r,
/// by eliminating the first two unknowns: the candidates' systems all have this shape, and
/// solving them directly is several times quicker than a general factorisation.
Eigen::Vector3d solveArrow(double d1, double d2, double c1, double c2, double e,
                           const Eigen::Vector3d &r)
{
    const double third =
        (r[2] - c1 * r[0] / d1 - c2 * r[1] / d2) / (e - c1 * c1 / d1 - c2 * c2 / d2);
    return {(r[0] - c1 * third) / d1, (r[1] - c2 * third) / d2, third};
}

/// The readings at one position: [first, end) in position order.
struct Group {
    std::size_t first = 0, end = 0;
    double u = 0;
    Sums sums;
};

/// Where a V has its vertex: in the gap just below group `group`, or at its position.
struct Vertex {
    std::size_t group = 0;
    bool atReading = false;
};

/// The search over the gaps and the positions, with the sums below and above each group
/// prepared once, each accumulated in its own direction.
class VSearch {
public:
    explicit VSearch(const Run &run) : run_(run)
    {
        // Widths less their weighted mean: every V carries an intercept, so the shift changes
        // no fit, and the running sums of y² stay small.
        for (std::size_t i = 0; i < run.size(); ++i) {
            if (groups_.empty() || run.scaled(i) != groups_.back().u)
                groups_.push_back({i, i, run.scaled(i), {}});
            groups_.back().end = i + 1;
            groups_.back().sums.add(run.weight(i), run.scaled(i),
                                    run.widths()[i] - run.meanWidth());
        }
        const std::size_t count = groups_.size();
        below_.resize(count + 1);
        above_.resize(count + 1);
        for (std::size_t g = 0; g < count; ++g) {
            below_[g + 1] = below_[g];
            below_[g + 1].add(groups_[g].sums);
        }
        for (std::size_t g = count; g-- > 0;) {
            above_[g] = above_[g + 1];
            above_[g].add(groups_[g].sums);
        }
    }

    const Group &group(std::size_t g) const { return groups_[g]; }

    /// The vertex whose V fits with the least SSE, in position order with ties to the lower;
    /// nothing when no V with slopes of the right signs fits. `gapFit(left, right, low, high)`
    /// and `readingFit(left, at, right, p)` give a V's SSE, or nothing when it is no V or its
    /// vertex leaves [low, high].
    template <class GapFit, class ReadingFit>
    std::optional<Vertex> best(GapFit gapFit, ReadingFit readingFit) const
    {
        // The sums give each SSE as a difference, which rounding blurs by a few units in the
        // last place of SST: V's closer than that are tied.
        const double tie = 1e-12 * run_.totalSumOfSquares();
        std::optional<Vertex> best;
        double bestSse = 0;
        const auto consider = [&](Vertex vertex, std::optional<double> sse) {
            if (sse && (!best || *sse < bestSse - tie)) {
                best = vertex;
                bestSse = *sse;
            }
        };
        // Two positions or more a side: the vertex at the second position to the last but one.
        for (std::size_t g = 1; g + 1 < groups_.size(); ++g) {
            if (g >= 2)
                consider({g, false}, gapFit(below_[g], above_[g], groups_[g - 1].u, groups_[g].u));
            consider({g, true},
                     readingFit(below_[g], groups_[g].sums, above_[g + 1], groups_[g].u));
        }
        return best;
    }

private:
    const Run &run_;
    std::vector<Group> groups_;
    std::vector<Sums> below_;
    std::vector<Sums> above_;
};

[[noreturn]] void noV(const std::string &model, const char *lines)
{
    throw Error("no V of " + std::string(lines) +
                ", each side with readings at two or more positions, fits these readings, so "
                "the " +
                model + " model does not fit: are the readings taken on both sides of focus?");
}

/// What both models hand on besides their shape: where the vertex is, the readings on each side
/// and the covariance of the V.
struct VertexSides {
    std::size_t below = 0, atOrBelow = 0, atOrAbove = 0;
};

VertexSides sidesOf(const Run &run, double u0)
{
    VertexSides sides;
    for (std::size_t i = 0; i < run.size(); ++i) {
        sides.below += run.scaled(i) < u0;
        sides.atOrBelow += run.scaled(i) <= u0;
        sides.atOrAbove += run.scaled(i) >= u0;
    }
    return sides;
}

std::vector<Note> sideWarnings(const VertexSides &sides, const std::string &model)
{
    std::vector<Note> warnings;
    const auto warn = [&](std::size_t count, const char *side) {
        if (count < 3)
            warnings.push_back({"the " + std::string(side) + " side of the " + model +
                                " fit has only " + std::to_string(count) +
                                " readings; three or more on each side make its lines "
                                "trustworthy"});
    };
    warn(sides.atOrBelow, "falling");
    warn(sides.atOrAbove, "rising");
    return warnings;
}

/// The weighted Jacobian and (JᵀWJ)⁻¹ of the V w = w0 + slope(u)·(u - u0) in (w0, its slopes,
/// u0), into `solution`, where `slopeColumns`
/// gives the derivatives by the slopes at a distance d = u - u0 and `vertexDerivative` the one by
/// u0. A reading at the vertex itself, where the V has a corner, takes the mean of the two
/// one-sided derivatives.
template <class SlopeColumns, class VertexDerivative>
void setCovarianceOfV(Solution &solution, const Run &run, double u0, Eigen::Index slopes,
                      SlopeColumns slopeColumns, VertexDerivative vertexDerivative)
{
    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::Index p = slopes + 2;
    Eigen::MatrixXd jacobian(n, p);
    const Eigen::VectorXd roots = rootWeightsOf(run);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double d = run.scaled(static_cast<std::size_t>(i)) - u0;
        jacobian(i, 0) = roots[i];
        jacobian.row(i).segment(1, slopes) = roots[i] * slopeColumns(d);
        jacobian(i, p - 1) = roots[i] * vertexDerivative(d);
    }
    solution.inverseNormal =
        inverseNormalOfColumns(jacobian).value_or(Eigen::MatrixXd::Constant(p, p, std::nan("")));
    solution.jacobian = std::move(jacobian);
}

Eigen::VectorXd lastOf(Eigen::Index size)
{
    Eigen::VectorXd gradient = Eigen::VectorXd::Zero(size);
    gradient[size - 1] = 1;
    return gradient;
}

const char *const vLines = "a falling and a rising line of equal slope";
const char *const trendLines = "a falling and a rising line";

} // namespace

Solution fitV(const Run &run)
{
    const VSearch search(run);
    // A' - m'·u falling and m'·u - B' rising, the vertex at (A' + B')/2m'.
    const auto gapFit = [](const Sums &left, const Sums &right, double low,
                           double high) -> std::optional<double> {
        const Eigen::Vector3d rhs(left.wy, -right.wy, right.wuy - left.wuy);
        const Eigen::Vector3d theta =
            solveArrow(left.w, right.w, -left.wu, -right.wu, left.wuu + right.wuu, rhs);
        const double u0 = (theta[0] + theta[1]) / (2 * theta[2]);
        if (!(theta[2] > 0 && u0 >= low && u0 <= high))
            return std::nullopt;
        return left.wyy + right.wyy - theta.dot(rhs);
    };
    // w0 + m·|u - p|.
    const auto readingFit = [](const Sums &left, const Sums &at, const Sums &right,
                               double p) -> std::optional<double> {
        const double w = left.w + at.w + right.w;
        const double wz = right.wd(p) - left.wd(p);
        const double wzz = left.wdd(p) + right.wdd(p);
        const double wy = left.wy + at.wy + right.wy;
        const double wzy = right.wdy(p) - left.wdy(p);
        const Eigen::Vector2d rhs(wy, wzy);
        const Eigen::Vector2d theta = solve2(w, wz, wzz, wy, wzy);
        if (!(theta[1] > 0))
            return std::nullopt;
        return left.wyy + at.wyy + right.wyy - theta.dot(rhs);
    };
    const std::optional<Vertex> vertex = search.best(gapFit, readingFit);
    if (!vertex)
        noV("v", vLines);

    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::VectorXd roots = rootWeightsOf(run);
    const Eigen::VectorXd widths = widthsOf(run).cwiseProduct(roots);
    const Group &group = search.group(vertex->group);
    double a = 0, b = 0, m = 0;
    if (vertex->atReading) {
        Eigen::MatrixXd design(n, 2);
        for (Eigen::Index i = 0; i < n; ++i)
            design.row(i) << roots[i],
                std::abs(run.scaled(static_cast<std::size_t>(i)) - group.u) * roots[i];
        const LinearSolution solved = solveLeastSquares(design, widths);
        if (!solved.fullRank)
            noV("v", vLines);
        m = solved.coefficients[1];
        a = solved.coefficients[0] + m * group.u;
        b = m * group.u - solved.coefficients[0];
    } else {
        const auto falling = static_cast<Eigen::Index>(group.first);
        Eigen::MatrixXd design = Eigen::MatrixXd::Zero(n, 3);
        for (Eigen::Index i = 0; i < n; ++i) {
            const double u = run.scaled(static_cast<std::size_t>(i));
            if (i < falling)
                design.row(i) << roots[i], 0, -u * roots[i];
            else
                design.row(i) << 0, -roots[i], u * roots[i];
        }
        const LinearSolution solved = solveLeastSquares(design, widths);
        if (!solved.fullRank)
            noV("v", vLines);
        a = solved.coefficients[0];
        b = solved.coefficients[1];
        m = solved.coefficients[2];
    }
    if (!(m > 0))
        noV("v", vLines);

    const double u0 = (a + b) / (2 * m);
    Solution solution;
    solution.bestFocusScaled = u0;
    solution.gradient = lastOf(3);
    setCovarianceOfV(
        solution, run, u0, 1, [](double d) { return Eigen::Matrix<double, 1, 1>(std::abs(d)); },
        [m](double d) { return d < 0   ? m
                               : d > 0 ? -m
                                       : 0.0; });
    solution.scaled = valuesOf(VShape{.a = a, .b = b, .m = m});
    // Back to positions: u = (x - centre) / halfSpan.
    const double slope = m / run.halfSpan();
    solution.parameters =
        valuesOf(VShape{.a = a + slope * run.centre(), .b = b + slope * run.centre(), .m = slope});
    solution.uncertainty = std::abs(a - b) / m * run.halfSpan();
    const VertexSides sides = sidesOf(run, u0);
    solution.fallingReadings = sides.below;
    solution.warnings = sideWarnings(sides, "v");
    return solution;
}

Solution fitTrend(const Run &run)
{
    if (run.size() < 4)
        throw Error("the trend model needs at least 4 readings for its 4 parameters; this run "
                    "has " +
                    std::to_string(run.size()));
    const VSearch search(run);
    // A line through each side, meeting at (a1 - a2)/(b2 - b1).
    const auto lineOf = [](const Sums &side) {
        const Eigen::Vector2d rhs(side.wy, side.wuy);
        const Eigen::Vector2d line = solve2(side.w, side.wu, side.wuu, side.wy, side.wuy);
        return std::pair{line, side.wyy - line.dot(rhs)};
    };
    const auto gapFit = [&](const Sums &left, const Sums &right, double low,
                            double high) -> std::optional<double> {
        const auto [falling, fallingSse] = lineOf(left);
        const auto [rising, risingSse] = lineOf(right);
        const double u0 = (falling[0] - rising[0]) / (rising[1] - falling[1]);
        if (!(falling[1] < 0 && rising[1] > 0 && u0 >= low && u0 <= high))
            return std::nullopt;
        return fallingSse + risingSse;
    };
    // w0 + m1·min(u - p, 0) + m2·max(u - p, 0).
    const auto readingFit = [](const Sums &left, const Sums &at, const Sums &right,
                               double p) -> std::optional<double> {
        // Unknowns m1, m2, w0, in the arrow's order.
        const Eigen::Vector3d rhs(left.wdy(p), right.wdy(p), left.wy + at.wy + right.wy);
        const Eigen::Vector3d theta = solveArrow(left.wdd(p), right.wdd(p), left.wd(p), right.wd(p),
                                                 left.w + at.w + right.w, rhs);
        if (!(theta[0] < 0 && theta[1] > 0))
            return std::nullopt;
        return left.wyy + at.wyy + right.wyy - theta.dot(rhs);
    };
    const std::optional<Vertex> vertex = search.best(gapFit, readingFit);
    if (!vertex)
        noV("trend", trendLines);

    const auto n = static_cast<Eigen::Index>(run.size());
    const Eigen::VectorXd roots = rootWeightsOf(run);
    const Eigen::VectorXd widths = widthsOf(run).cwiseProduct(roots);
    const Group &group = search.group(vertex->group);
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0, u0 = 0;
    if (vertex->atReading) {
        Eigen::MatrixXd design(n, 3);
        for (Eigen::Index i = 0; i < n; ++i) {
            const double d = run.scaled(static_cast<std::size_t>(i)) - group.u;
            design.row(i) << roots[i], std::min(d, 0.0) * roots[i], std::max(d, 0.0) * roots[i];
        }
        const LinearSolution solved = solveLeastSquares(design, widths);
        if (!solved.fullRank)
            noV("trend", trendLines);
        u0 = group.u;
        b1 = solved.coefficients[1];
        b2 = solved.coefficients[2];
        a1 = solved.coefficients[0] - b1 * u0;
        a2 = solved.coefficients[0] - b2 * u0;
    } else {
        const auto sideFit = [&](Eigen::Index first, Eigen::Index count) {
            Eigen::MatrixXd design(count, 2);
            for (Eigen::Index i = 0; i < count; ++i)
                design.row(i) << roots[first + i],
                    run.scaled(static_cast<std::size_t>(first + i)) * roots[first + i];
            return solveLeastSquares(design, widths.segment(first, count));
        };
        const auto fallingCount = static_cast<Eigen::Index>(group.first);
        const LinearSolution left = sideFit(0, fallingCount);
        const LinearSolution right = sideFit(fallingCount, n - fallingCount);
        if (!left.fullRank || !right.fullRank)
            noV("trend", trendLines);
        a1 = left.coefficients[0];
        b1 = left.coefficients[1];
        a2 = right.coefficients[0];
        b2 = right.coefficients[1];
        u0 = (a1 - a2) / (b2 - b1);
    }
    if (!(b1 < 0 && b2 > 0))
        noV("trend", trendLines);

    Solution solution;
    solution.bestFocusScaled = u0;
    solution.gradient = lastOf(4);
    setCovarianceOfV(
        solution, run, u0, 2,
        [](double d) { return Eigen::Vector2d(std::min(d, 0.0), std::max(d, 0.0)); },
        [b1, b2](double d) { return d < 0   ? -b1
                                    : d > 0 ? -b2
                                            : -(b1 + b2) / 2; });
    solution.scaled = valuesOf(
        TrendShape{.leftIntercept = a1, .leftSlope = b1, .rightIntercept = a2, .rightSlope = b2});
    const double s = run.halfSpan();
    solution.parameters = valuesOf(TrendShape{.leftIntercept = a1 - b1 / s * run.centre(),
                                              .leftSlope = b1 / s,
                                              .rightIntercept = a2 - b2 / s * run.centre(),
                                              .rightSlope = b2 / s});
    const VertexSides sides = sidesOf(run, u0);
    solution.fallingReadings = sides.below;
    solution.warnings = sideWarnings(sides, "trend");
    return solution;
}

} // namespace fit
