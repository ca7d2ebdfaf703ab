// The two models made of lines, v and trend: continuous V's whose vertex x0 may lie anywhere in
// the run, with readings at two or more positions on each side (a reading at the vertex counts
// on both). Where x0 lies inside a gap between two neighbouring positions, every reading is on a
// known side and the V is linear in its parameters: one least-squares solve for the gap, whose
// x0 must then land inside it. Otherwise the best V has x0 at a reading's position, and with x0
// fixed it is linear again: one more solve for each position. The least sum of squared residuals
// over all of these is the exact optimum. Running sums make each solve O(1), so the search is
// O(N) once the run is sorted; the winner is then solved again from sums of its own, taken
// reading by reading in blocks, and its covariance from the normal equations of the V in (w0,
// slopes, x0): one pass each, and no N x k matrix.

#include "model_fits.h"

#include "fit/fit_error.h"
#include "fit/number_text.h"
#include "normal_equations.h"
#include "shapes.h"
#include "sides.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace fit {

namespace {

/// Weighted sums over a stretch of readings, of the scaled position u and the width y, in
/// double or, where they run over the whole run, in long double.
template <class Number> struct SumsOf {
    Number w = 0, wu = 0, wy = 0, wuu = 0, wuy = 0, wyy = 0;

    void add(double weight, double u, double y)
    {
        const double wu1 = weight * u, wy1 = weight * y;
        w += weight;
        wu += wu1;
        wy += wy1;
        wuu += wu1 * u;
        wuy += wu1 * y;
        wyy += wy1 * y;
    }

    SumsOf &operator+=(const SumsOf &other)
    {
        w += other.w, wu += other.wu, wy += other.wy;
        wuu += other.wuu, wuy += other.wuy, wyy += other.wyy;
        return *this;
    }

    SumsOf operator-(const SumsOf &other) const
    {
        return {w - other.w,     wu - other.wu,   wy - other.wy,
                wuu - other.wuu, wuy - other.wuy, wyy - other.wyy};
    }

    template <class Other> SumsOf<Other> as() const
    {
        return {static_cast<Other>(w),   static_cast<Other>(wu),  static_cast<Other>(wy),
                static_cast<Other>(wuu), static_cast<Other>(wuy), static_cast<Other>(wyy)};
    }

    /// Σw·(u - p) and Σw·(u - p)², Σw·(u - p)·y: the sums of the distance from p.
    Number wd(Number p) const { return wu - p * w; }
    Number wdd(Number p) const { return wuu - 2 * p * wu + p * p * w; }
    Number wdy(Number p) const { return wuy - p * wy; }
};

using Sums = SumsOf<double>;
using LongSums = SumsOf<long double>;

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

/// Where a V has its vertex: in the gap just below the readings at one position, or at that
/// position; `first` is the first of those readings in position order, `u` their position.
struct Vertex {
    std::size_t first = 0;
    double u = 0;
    bool atReading = false;
};

/// The search over the gaps and the positions, in one pass over the run in position order. The
/// sums below a position are run up as it goes, in long double, and those above are the whole
/// run's less them: in long double the difference keeps more digits than sums run up in double
/// from the other end would, and no sums are held for each position.
class VSearch {
public:
    explicit VSearch(const Run &run) : run_(run) {}

    /// The vertex whose V fits with the least SSE, in position order with ties to the lower;
    /// nothing when no V with slopes of the right signs fits. `gapFit(left, right, low, high)`
    /// and `readingFit(left, at, right, p)` give a V's SSE, or nothing when it is no V or its
    /// vertex leaves [low, high].
    template <class GapFit, class ReadingFit>
    std::optional<Vertex> best(GapFit gapFit, ReadingFit readingFit) const
    {
        // Widths less their weighted mean: every V carries an intercept, so the shift changes
        // no fit, and the sums of y² stay small.
        const std::size_t n = run_.size();
        const double mean = run_.meanWidth();
        const double *widths = run_.widths().data();
        LongSums total;
        for (std::size_t i = 0; i < n; ++i)
            total.add(run_.weight(i), run_.scaled(i), widths[i] - mean);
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
        LongSums below;
        double lowerU = 0;
        for (std::size_t i = 0, group = 0; i < n; ++group) {
            const std::size_t first = i;
            const double u = run_.scaled(i);
            LongSums at;
            for (; i < n && run_.scaled(i) == u; ++i)
                at.add(run_.weight(i), u, widths[i] - mean);
            if (group >= 1 && i < n) {
                const Sums left = below.as<double>();
                if (group >= 2)
                    consider({first, u, false},
                             gapFit(left, (total - below).as<double>(), lowerU, u));
                consider({first, u, true},
                         readingFit(left, at.as<double>(), (total - below - at).as<double>(), u));
            }
            below += at;
            lowerU = u;
        }
        return best;
    }

private:
    const Run &run_;
};

/// A model of two lines meeting at a vertex, as its messages name it.
struct SplitModel {
    const char *name;
    const char *lines;
};

const SplitModel vModel{"v", "a falling and a rising line of equal slope"};
const SplitModel trendModel{"trend", "a falling and a rising line"};

[[noreturn]] void noV(const SplitModel &model)
{
    throw Error("no V of " + std::string(model.lines) +
                ", each side with readings at two or more positions, fits these readings, so "
                "the " +
                std::string(model.name) +
                " model does not fit: are the readings taken on both sides of focus?");
}

/// Refuses the V whose vertex at u0 has readings at fewer than two positions beyond it on a side:
/// the search lets a vertex have one, where the V's turn lies at the run's end.
void requireSides(const Run &run, double u0, const SplitModel &model)
{
    const PositionsBeyond beyond = positionsBeyond(run, u0);
    const auto refuse = [&model](std::size_t count, const std::string &side, const char *reach,
                                 double outermost) {
        throw Error("the " + std::string(model.name) + " fit's vertex has readings at only " +
                    positionCount(count) + " " + side + " it, " + reach + " " +
                    numberText(outermost) +
                    "; a side of the V needs two or more beyond its vertex: focus may lie " + side +
                    " the run, take readings " + side + " " + numberText(outermost));
    };
    if (beyond.below < positionsHoldingASide)
        refuse(beyond.below, "below", "down to", run.lowestPosition());
    if (beyond.above < positionsHoldingASide)
        refuse(beyond.above, "above", "up to", run.highestPosition());
}

/// How many readings lie below the vertex, at or below it and at or above it: what both models
/// warn by.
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

/// The readings below the vertex at u0, and the warnings for a side with few readings.
void setSides(Solution &solution, const Run &run, double u0, const SplitModel &model)
{
    const VertexSides sides = sidesOf(run, u0);
    solution.fallingReadings = sides.below;
    solution.warnings = sideWarnings(sides, model.name);
}

/// (JᵀWJ)⁻¹ of the V w = w0 + slope(u)·(u - u0) in (w0, its slopes, u0), from one pass over the
/// run, and the rows of its weighted Jacobian for the outlier test, into `solution`.
/// `slopeColumns(d)` gives the derivatives by the slopes at a distance d = u - u0 and
/// `vertexDerivative(d)` the one by u0. A reading at the vertex itself, where the V has a
/// corner, takes the mean of the two one-sided derivatives.
template <std::size_t slopes, class SlopeColumns, class VertexDerivative>
void setCovarianceOfV(Solution &solution, const Run &run, double u0, SlopeColumns slopeColumns,
                      VertexDerivative vertexDerivative)
{
    constexpr std::size_t p = slopes + 2;
    const auto rowOf = [&run, u0, slopeColumns, vertexDerivative](std::size_t i,
                                                                  std::array<double, p> &x) {
        const double d = run.scaled(i) - u0;
        const std::array<double, slopes> columns = slopeColumns(d);
        x[0] = 1;
        std::copy(columns.begin(), columns.end(), x.begin() + 1);
        x[p - 1] = vertexDerivative(d);
    };
    const NormalEquations<p> equations = normalEquationsOf<p>(
        run.size(), [&](std::size_t i, std::array<double, p> &x, double &weight, double &) {
            rowOf(i, x);
            weight = run.weight(i);
        });
    const auto size = static_cast<Eigen::Index>(p);
    solution.inverseNormal = inverseOfNormal<p>(equations.normal)
                                 .value_or(Eigen::MatrixXd::Constant(size, size, std::nan("")));
    solution.jacobianRows = [&run, rowOf](std::size_t first, JacobianRows &rows) {
        for (Eigen::Index k = 0; k < rows.rows(); ++k) {
            const std::size_t i = first + static_cast<std::size_t>(k);
            std::array<double, p> x{};
            rowOf(i, x);
            const double root = run.rootWeight(i);
            for (std::size_t c = 0; c < p; ++c)
                rows(k, static_cast<Eigen::Index>(c)) = root * x[c];
        }
    };
}

/// The least-squares solution of the rows `row(i, x)` gives against the widths less their
/// weighted mean, from the normal equations of one pass over the run; nothing when the rows'
/// columns cannot be told apart.
template <std::size_t k, class Row> std::optional<VectorL<k>> solveCentred(const Run &run, Row row)
{
    const double mean = run.meanWidth();
    const double *widths = run.widths().data();
    const NormalEquations<k> equations = normalEquationsOf<k>(
        run.size(), [&](std::size_t i, std::array<double, k> &x, double &weight, double &y) {
            row(i, x);
            weight = run.weight(i);
            y = widths[i] - mean;
        });
    const std::optional<Cholesky<k>> factor = Cholesky<k>::of(equations.normal);
    if (!factor)
        return std::nullopt;
    return factor->solve(equations.right);
}

/// The least-squares solution for a vertex at the readings at p, `row(d)` giving the row of a
/// reading at a distance d from it.
template <std::size_t k, class Row>
std::optional<VectorL<k>> solveAround(const Run &run, double p, Row row)
{
    return solveCentred<k>(run, [&run, p, row](std::size_t i, std::array<double, k> &x) {
        x = row(run.scaled(i) - p);
    });
}

/// The least-squares solution for a vertex in the gap just below reading `first`:
/// `fallingRow(u)` gives the row of a reading at u below the gap, `risingRow(u)` that of one
/// above it.
template <std::size_t k, class FallingRow, class RisingRow>
std::optional<VectorL<k>> solveBySide(const Run &run, std::size_t first, FallingRow fallingRow,
                                      RisingRow risingRow)
{
    return solveCentred<k>(
        run, [&run, first, fallingRow, risingRow](std::size_t i, std::array<double, k> &x) {
            const double u = run.scaled(i);
            x = i < first ? fallingRow(u) : risingRow(u);
        });
}

/// The lines of the V with the least SSE. The search picks its vertex by `gapFit` and
/// `readingFit` (VSearch::best); the winner is then solved again from sums of its own, widths
/// less their mean and distances from its vertex taken reading by reading, by `atReading(run, p)`
/// for a vertex at the readings at p or `inGap(run, first)` for one in the gap just below reading
/// `first`, each of which gives nothing when its rows cannot be told apart. Throws when no V
/// fits.
template <class GapFit, class ReadingFit, class AtReading, class InGap>
auto bestLines(const Run &run, const SplitModel &model, GapFit gapFit, ReadingFit readingFit,
               AtReading atReading, InGap inGap)
{
    const std::optional<Vertex> vertex = VSearch(run).best(gapFit, readingFit);
    if (!vertex)
        noV(model);
    const auto lines = vertex->atReading ? atReading(run, vertex->u) : inGap(run, vertex->first);
    if (!lines)
        noV(model);
    return *lines;
}

Eigen::VectorXd lastOf(Eigen::Index size)
{
    Eigen::VectorXd gradient = Eigen::VectorXd::Zero(size);
    gradient[size - 1] = 1;
    return gradient;
}

// The v: A' - m'·u falling and m'·u - B' rising, the vertex at (A' + B')/2m'.

/// In a gap, from its sums either side: nothing when the vertex leaves [low, high].
std::optional<double> vGapSse(const Sums &left, const Sums &right, double low, double high)
{
    const Eigen::Vector3d rhs(left.wy, -right.wy, right.wuy - left.wuy);
    const Eigen::Vector3d theta =
        solveArrow(left.w, right.w, -left.wu, -right.wu, left.wuu + right.wuu, rhs);
    const double u0 = (theta[0] + theta[1]) / (2 * theta[2]);
    if (!(theta[2] > 0 && u0 >= low && u0 <= high))
        return std::nullopt;
    return left.wyy + right.wyy - theta.dot(rhs);
}

/// At a reading, w0 + m·|u - p|.
std::optional<double> vReadingSse(const Sums &left, const Sums &at, const Sums &right, double p)
{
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
}

std::optional<VShape> vAtReading(const Run &run, double p)
{
    const auto theta = solveAround<2>(run, p, [](double d) {
        return std::array<double, 2>{1.0, std::abs(d)};
    });
    if (!theta)
        return std::nullopt;
    const double m = static_cast<double>((*theta)[1]);
    const double w0 = static_cast<double>((*theta)[0]) + run.meanWidth();
    return VShape{.a = w0 + m * p, .b = m * p - w0, .m = m};
}

std::optional<VShape> vInGap(const Run &run, std::size_t first)
{
    const auto theta = solveBySide<3>(
        run, first,
        [](double u) {
            return std::array<double, 3>{1.0, 0.0, -u};
        },
        [](double u) {
            return std::array<double, 3>{0.0, -1.0, u};
        });
    if (!theta)
        return std::nullopt;
    const double mean = run.meanWidth();
    return VShape{.a = static_cast<double>((*theta)[0]) + mean,
                  .b = static_cast<double>((*theta)[1]) - mean,
                  .m = static_cast<double>((*theta)[2])};
}

// The trend: a line through each side, a1 + b1·u falling and a2 + b2·u rising, meeting at
// (a1 - a2)/(b2 - b1).

struct TrendLines {
    double a1 = 0, b1 = 0, a2 = 0, b2 = 0, u0 = 0;
};

std::pair<Eigen::Vector2d, double> lineThrough(const Sums &side)
{
    const Eigen::Vector2d rhs(side.wy, side.wuy);
    const Eigen::Vector2d line = solve2(side.w, side.wu, side.wuu, side.wy, side.wuy);
    return std::pair{line, side.wyy - line.dot(rhs)};
}

/// In a gap, a line through each side's sums: nothing when the lines meet outside [low, high].
std::optional<double> trendGapSse(const Sums &left, const Sums &right, double low, double high)
{
    const auto [falling, fallingSse] = lineThrough(left);
    const auto [rising, risingSse] = lineThrough(right);
    const double u0 = (falling[0] - rising[0]) / (rising[1] - falling[1]);
    if (!(falling[1] < 0 && rising[1] > 0 && u0 >= low && u0 <= high))
        return std::nullopt;
    return fallingSse + risingSse;
}

/// At a reading, w0 + m1·min(u - p, 0) + m2·max(u - p, 0).
std::optional<double> trendReadingSse(const Sums &left, const Sums &at, const Sums &right, double p)
{
    // Unknowns m1, m2, w0, in the arrow's order.
    const Eigen::Vector3d rhs(left.wdy(p), right.wdy(p), left.wy + at.wy + right.wy);
    const Eigen::Vector3d theta = solveArrow(left.wdd(p), right.wdd(p), left.wd(p), right.wd(p),
                                             left.w + at.w + right.w, rhs);
    if (!(theta[0] < 0 && theta[1] > 0))
        return std::nullopt;
    return left.wyy + at.wyy + right.wyy - theta.dot(rhs);
}

std::optional<TrendLines> trendAtReading(const Run &run, double u0)
{
    const auto theta = solveAround<3>(run, u0, [](double d) {
        return std::array<double, 3>{1.0, std::min(d, 0.0), std::max(d, 0.0)};
    });
    if (!theta)
        return std::nullopt;
    const double b1 = static_cast<double>((*theta)[1]);
    const double b2 = static_cast<double>((*theta)[2]);
    const double w0 = static_cast<double>((*theta)[0]) + run.meanWidth();
    return TrendLines{.a1 = w0 - b1 * u0, .b1 = b1, .a2 = w0 - b2 * u0, .b2 = b2, .u0 = u0};
}

/// The two lines solved together: their normal equations are two blocks.
std::optional<TrendLines> trendInGap(const Run &run, std::size_t first)
{
    const auto theta = solveBySide<4>(
        run, first,
        [](double u) {
            return std::array<double, 4>{1.0, u, 0.0, 0.0};
        },
        [](double u) {
            return std::array<double, 4>{0.0, 0.0, 1.0, u};
        });
    if (!theta)
        return std::nullopt;
    const double mean = run.meanWidth();
    return TrendLines{
        .a1 = static_cast<double>((*theta)[0]) + mean,
        .b1 = static_cast<double>((*theta)[1]),
        .a2 = static_cast<double>((*theta)[2]) + mean,
        .b2 = static_cast<double>((*theta)[3]),
        .u0 = static_cast<double>(((*theta)[0] - (*theta)[2]) / ((*theta)[3] - (*theta)[1]))};
}

} // namespace

Solution fitV(const Run &run)
{
    const VShape v = bestLines(run, vModel, vGapSse, vReadingSse, vAtReading, vInGap);
    if (!(v.m > 0))
        noV(vModel);
    const double a = v.a, b = v.b, m = v.m;
    const double u0 = (a + b) / (2 * m);
    requireSides(run, u0, vModel);
    Solution solution;
    solution.bestFocusScaled = u0;
    solution.gradient = lastOf(3);
    setCovarianceOfV<1>(
        solution, run, u0, [](double d) { return std::array<double, 1>{std::abs(d)}; },
        [m](double d) { return d < 0   ? m
                               : d > 0 ? -m
                                       : 0.0; });
    // One slope steeper than the other: the trend's freedom.
    solution.misfitColumn = [&run, u0](std::size_t i) { return run.scaled(i) - u0; };
    // A bottom rounded where the lines meet, as star widths' is.
    solution.shapeColumn = [&run, u0](std::size_t i) {
        const double d = run.scaled(i) - u0;
        return d * d;
    };
    // Grown, the curve still turns where the V's vertex is, A and B setting it: neither column
    // has a slope there.
    solution.grownBestFocus = [](std::span<const double> grown) {
        return (grown[0] + grown[1]) / (2 * grown[2]);
    };
    solution.grownWidth = [](std::span<const double> grown, double u) {
        const double d = u - (grown[0] + grown[1]) / (2 * grown[2]);
        return std::max(grown[0] - grown[2] * u, grown[2] * u - grown[1]) + grown[3] * d +
               grown[4] * d * d;
    };
    solution.scaled = valuesOf(v);
    // Back to positions: u = (x - centre) / halfSpan.
    const double slope = m / run.halfSpan();
    solution.parameters =
        valuesOf(VShape{.a = a + slope * run.centre(), .b = b + slope * run.centre(), .m = slope});
    solution.zeroCrossingDistance = std::abs(a - b) / m * run.halfSpan();
    setSides(solution, run, u0, vModel);
    return solution;
}

Solution fitTrend(const Run &run)
{
    if (run.size() < 4)
        throw Error("the trend model needs at least 4 readings for its 4 parameters; this run "
                    "has " +
                    std::to_string(run.size()));
    const TrendLines lines =
        bestLines(run, trendModel, trendGapSse, trendReadingSse, trendAtReading, trendInGap);
    const double a1 = lines.a1, b1 = lines.b1, a2 = lines.a2, b2 = lines.b2, u0 = lines.u0;
    if (!(b1 < 0 && b2 > 0))
        noV(trendModel);
    requireSides(run, u0, trendModel);

    Solution solution;
    solution.bestFocusScaled = u0;
    solution.gradient = lastOf(4);
    setCovarianceOfV<2>(
        solution, run, u0,
        [](double d) {
            return std::array<double, 2>{std::min(d, 0.0), std::max(d, 0.0)};
        },
        [b1, b2](double d) { return d < 0   ? -b1
                                    : d > 0 ? -b2
                                            : -(b1 + b2) / 2; });
    // A bottom rounded where the lines meet.
    solution.misfitColumn = [&run, u0](std::size_t i) {
        const double d = run.scaled(i) - u0;
        return d * d;
    };
    solution.misfit = Misfit::bottom;
    solution.scaled = valuesOf(
        TrendShape{.leftIntercept = a1, .leftSlope = b1, .rightIntercept = a2, .rightSlope = b2});
    const double s = run.halfSpan();
    solution.parameters = valuesOf(TrendShape{.leftIntercept = a1 - b1 / s * run.centre(),
                                              .leftSlope = b1 / s,
                                              .rightIntercept = a2 - b2 / s * run.centre(),
                                              .rightSlope = b2 / s});
    setSides(solution, run, u0, trendModel);
    return solution;
}

} // namespace fit
