// The two models made of lines, v and trend. Both try every split of the sorted run into a
// falling side (the first k readings) and a rising side (the rest), at least two readings a side,
// and keep the split with the least sum of squared residuals. Running sums make each split cost
// O(1), so that the whole search is O(N); only the winning split is then solved again from the
// readings themselves, by QR, for its parameters and covariance.

#include "model_fits.h"

#include "fit/error.h"
#include "least_squares.h"
#include "shapes.h"

#include <Eigen/Dense>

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
};

/// A line y = intercept + slope·u fitted to one side, and its sum of squared residuals.
struct Line {
    Eigen::Vector2d coefficients;
    double sse = 0;
};

Line lineFrom(const Sums &side)
{
    Eigen::Matrix2d normal;
    normal << side.w, side.wu, side.wu, side.wuu;
    const Eigen::Vector2d right(side.wy, side.wuy);
    Line line;
    line.coefficients = normal.ldlt().solve(right);
    line.sse = side.wyy - line.coefficients.dot(right);
    return line;
}

/// What a model makes of one split: nothing when its lines do not form a V there.
struct SplitFit {
    double sse = 0;
};

/// The search over splits, with the running sums of the rising side (suffix[k] sums readings
/// k..N-1) prepared once.
struct SplitSearch {
    const Run &run;
    /// Widths less their weighted mean: both models carry an intercept on each side, so the
    /// shift changes no fit, and the running sums of y² stay small.
    std::vector<double> centredWidths;
    std::vector<Sums> suffix;

    explicit SplitSearch(const Run &r) : run(r)
    {
        const std::size_t n = run.size();
        centredWidths.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            centredWidths[i] = run.widths()[i] - run.meanWidth();
        suffix.resize(n + 1);
        for (std::size_t i = n; i-- > 0;) {
            suffix[i] = suffix[i + 1];
            suffix[i].add(run.weight(i), run.scaled(i), centredWidths[i]);
        }
    }

    /// True when readings first..last (inclusive, in position order) are not all at one
    /// position, so that a line through them has a slope.
    bool spread(std::size_t first, std::size_t last) const
    {
        return run.readings()[first].position < run.readings()[last].position;
    }

    /// The k in [2, N-2] whose split `fitSplit(k, left, right)` gives the least SSE, ties to
    /// the smaller k; nothing when no split forms a V.
    template <class FitSplit> std::optional<std::size_t> best(FitSplit fitSplit) const
    {
        const std::size_t n = run.size();
        // The running sums give each SSE as a difference of sums, which rounding blurs by a
        // few units in the last place of SST: splits closer than that are tied.
        const double tie = 1e-12 * run.totalSumOfSquares();
        std::optional<std::size_t> bestK;
        double bestSse = 0;
        Sums left;
        for (std::size_t i = 0; i < 2; ++i)
            left.add(run.weight(i), run.scaled(i), centredWidths[i]);
        for (std::size_t k = 2; k + 2 <= n; ++k) {
            if (k > 2)
                left.add(run.weight(k - 1), run.scaled(k - 1), centredWidths[k - 1]);
            const std::optional<SplitFit> split = fitSplit(k, left, suffix[k]);
            if (split && (!bestK || split->sse < bestSse - tie)) {
                bestK = k;
                bestSse = split->sse;
            }
        }
        return bestK;
    }
};

void requireSplittable(const Run &run, const std::string &model)
{
    if (run.size() < 4)
        throw Error("the " + model + " model needs at least 4 readings, two on each side of " +
                    "focus; this run has " + std::to_string(run.size()));
}

[[noreturn]] void noV(const std::string &model, const char *lines)
{
    throw Error("no split of the run into a falling side and a rising side of two or more "
                "readings each gives " +
                std::string(lines) + ", so the " + model +
                " model does not fit: are the readings taken on both sides of focus?");
}

std::vector<Note> sideWarnings(const Run &run, std::size_t k, const std::string &model)
{
    std::vector<Note> warnings;
    const auto warn = [&](std::size_t count, const char *side) {
        if (count < 3)
            warnings.push_back({"the " + std::string(side) + " side of the " + model +
                                " fit has only " + std::to_string(count) +
                                " readings; three or more on each side make its lines "
                                "trustworthy"});
    };
    warn(k, "falling");
    warn(run.size() - k, "rising");
    return warnings;
}

} // namespace

Solution fitV(const Run &run)
{
    requireSplittable(run, "v");
    const SplitSearch search(run);
    const std::optional<std::size_t> k = search.best(
        [&](std::size_t split, const Sums &left, const Sums &right) -> std::optional<SplitFit> {
            // With the same slope on both sides, one side with a spread of positions is enough.
            if (!search.spread(0, split - 1) && !search.spread(split, run.size() - 1))
                return std::nullopt;
            // Unknowns A', B', m' of y = A' - m'·u on the left and y = m'·u - B' on the right.
            Eigen::Matrix3d normal;
            normal << left.w, 0, -left.wu, 0, right.w, -right.wu, -left.wu, -right.wu,
                left.wuu + right.wuu;
            const Eigen::Vector3d rhs(left.wy, -right.wy, right.wuy - left.wuy);
            const Eigen::Vector3d theta = normal.ldlt().solve(rhs);
            if (!(theta[2] > 0))
                return std::nullopt;
            return SplitFit{left.wyy + right.wyy - theta.dot(rhs)};
        });
    if (!k)
        noV("v", "a falling and a rising line of equal slope");

    const auto n = static_cast<Eigen::Index>(run.size());
    const auto falling = static_cast<Eigen::Index>(*k);
    const Eigen::VectorXd roots = rootWeightsOf(run);
    Eigen::MatrixXd design = Eigen::MatrixXd::Zero(n, 3);
    for (Eigen::Index i = 0; i < n; ++i) {
        const double u = run.scaled(static_cast<std::size_t>(i));
        if (i < falling)
            design.row(i) << roots[i], 0, -u * roots[i];
        else
            design.row(i) << 0, -roots[i], u * roots[i];
    }
    const LinearSolution solved = solveLeastSquares(design, widthsOf(run).cwiseProduct(roots));
    if (!solved.fullRank || !(solved.coefficients[2] > 0))
        noV("v", "a falling and a rising line of equal slope");

    const double a = solved.coefficients[0];
    const double b = solved.coefficients[1];
    const double m = solved.coefficients[2];
    Solution solution;
    solution.bestFocusScaled = (a + b) / (2 * m);
    solution.gradient = Eigen::Vector3d(1 / (2 * m), 1 / (2 * m), -(a + b) / (2 * m * m));
    solution.inverseNormal = solved.inverseNormal;
    solution.scaled = valuesOf(VShape{.a = a, .b = b, .m = m});
    // Back to positions: u = (x - centre) / halfSpan.
    const double slope = m / run.halfSpan();
    solution.parameters =
        valuesOf(VShape{.a = a + slope * run.centre(), .b = b + slope * run.centre(), .m = slope});
    solution.uncertainty = std::abs(a - b) / m * run.halfSpan();
    solution.fallingReadings = *k;
    solution.warnings = sideWarnings(run, *k, "v");
    return solution;
}

Solution fitTrend(const Run &run)
{
    requireSplittable(run, "trend");
    const SplitSearch search(run);
    const std::optional<std::size_t> k = search.best(
        [&](std::size_t split, const Sums &left, const Sums &right) -> std::optional<SplitFit> {
            if (!search.spread(0, split - 1) || !search.spread(split, run.size() - 1))
                return std::nullopt;
            const Line falling = lineFrom(left);
            const Line rising = lineFrom(right);
            if (!(falling.coefficients[1] < 0 && rising.coefficients[1] > 0))
                return std::nullopt;
            return SplitFit{falling.sse + rising.sse};
        });
    if (!k)
        noV("trend", "a falling and a rising line");

    const Eigen::VectorXd roots = rootWeightsOf(run);
    const Eigen::VectorXd widths = widthsOf(run).cwiseProduct(roots);
    const auto sideFit = [&](Eigen::Index first, Eigen::Index count) {
        Eigen::MatrixXd design(count, 2);
        for (Eigen::Index i = 0; i < count; ++i)
            design.row(i) << roots[first + i],
                run.scaled(static_cast<std::size_t>(first + i)) * roots[first + i];
        return solveLeastSquares(design, widths.segment(first, count));
    };
    const auto n = static_cast<Eigen::Index>(run.size());
    const auto fallingCount = static_cast<Eigen::Index>(*k);
    const LinearSolution left = sideFit(0, fallingCount);
    const LinearSolution right = sideFit(fallingCount, n - fallingCount);
    if (!left.fullRank || !right.fullRank || !(left.coefficients[1] < 0) ||
        !(right.coefficients[1] > 0))
        noV("trend", "a falling and a rising line");

    const double a1 = left.coefficients[0], b1 = left.coefficients[1];
    const double a2 = right.coefficients[0], b2 = right.coefficients[1];
    Solution solution;
    const double crossing = (a1 - a2) / (b2 - b1);
    solution.bestFocusScaled = crossing;
    solution.gradient.resize(4);
    solution.gradient << 1 / (b2 - b1), crossing / (b2 - b1), -1 / (b2 - b1), -crossing / (b2 - b1);
    // The two sides are fitted apart, so their covariance is block-diagonal.
    solution.inverseNormal = Eigen::MatrixXd::Zero(4, 4);
    solution.inverseNormal.topLeftCorner(2, 2) = left.inverseNormal;
    solution.inverseNormal.bottomRightCorner(2, 2) = right.inverseNormal;
    solution.scaled = valuesOf(
        TrendShape{.leftIntercept = a1, .leftSlope = b1, .rightIntercept = a2, .rightSlope = b2});
    const double s = run.halfSpan();
    solution.parameters = valuesOf(TrendShape{.leftIntercept = a1 - b1 / s * run.centre(),
                                              .leftSlope = b1 / s,
                                              .rightIntercept = a2 - b2 / s * run.centre(),
                                              .rightSlope = b2 / s});
    solution.fallingReadings = *k;
    solution.warnings = sideWarnings(run, *k, "trend");
    return solution;
}

} // namespace fit
