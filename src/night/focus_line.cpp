#include "focus_line.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace night {

Eigen::VectorXd FocusLine::design(std::size_t filter, double temperature) const
{
    Eigen::VectorXd row = Eigen::VectorXd::Zero(parameters_.size());
    if (withSlope_)
        row(0) = temperature - origin_;
    row(column(filter)) = 1;
    return row;
}

std::optional<FocusLine> FocusLine::fit(const std::vector<FocusPoint> &points, std::size_t filters,
                                        bool withSlope, bool weighted, double origin)
{
    FocusLine line;
    line.withSlope_ = withSlope;
    line.origin_ = origin;
    const auto n = static_cast<Eigen::Index>(points.size());
    const auto p = static_cast<Eigen::Index>(filters) + (withSlope ? 1 : 0);
    if (n < p)
        return std::nullopt;
    line.parameters_ = Eigen::VectorXd::Zero(p);

    // Each row divided by its sigma: ordinary least squares on these is the weighted fit.
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(n, p);
    Eigen::VectorXd b(n);
    for (Eigen::Index i = 0; i < n; ++i) {
        const FocusPoint &point = points[static_cast<std::size_t>(i)];
        a.row(i) = line.design(point.filter, point.temperature).transpose() / point.sigma;
        b(i) = point.focus / point.sigma;
    }
    // Householder QR with column pivoting: stable however unevenly the runs are weighted, and
    // its rank tells a set of runs that does not fix every parameter.
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(a);
    if (qr.rank() < p)
        return std::nullopt;
    line.parameters_ = qr.solve(b);
    line.chiSquare_ = (a * line.parameters_ - b).squaredNorm();
    line.degreesOfFreedom_ = static_cast<std::size_t>(n - p);

    const double dof = static_cast<double>(line.degreesOfFreedom_);
    if (weighted)
        line.scale_ = dof > 0 ? std::max(1.0, std::sqrt(line.chiSquare_ / dof)) : 1.0;
    else
        line.scale_ =
            dof > 0 ? std::sqrt(line.chiSquare_ / dof) : std::numeric_limits<double>::quiet_NaN();

    // (AᵀA)⁻¹ = P R⁻¹ R⁻ᵀ Pᵀ for A P = Q R.
    const Eigen::MatrixXd r = qr.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>();
    const Eigen::MatrixXd rInverse =
        r.triangularView<Eigen::Upper>().solve(Eigen::MatrixXd::Identity(p, p));
    const Eigen::MatrixXd permutation = qr.colsPermutation();
    line.covariance_ = line.scale_ * line.scale_ * permutation * rInverse * rInverse.transpose() *
                       permutation.transpose();
    line.inverseNormal_ = permutation * rInverse * rInverse.transpose() * permutation.transpose();
    return line;
}

double FocusLine::focusAt(std::size_t filter, double temperature) const
{
    return design(filter, temperature).dot(parameters_);
}

double FocusLine::focusVarianceAt(std::size_t filter, double temperature) const
{
    const Eigen::VectorXd row = design(filter, temperature);
    return row.dot(covariance_ * row);
}

double FocusLine::leverage(const FocusPoint &point) const
{
    // x has at most two elements that are not 0: the slope's and the filter's.
    const Eigen::Index filter = column(point.filter);
    double form = inverseNormal_(filter, filter);
    if (withSlope_) {
        const double offset = point.temperature - origin_;
        form += offset * (offset * inverseNormal_(0, 0) + 2 * inverseNormal_(0, filter));
    }
    return form / (point.sigma * point.sigma);
}

double meanTemperature(const std::vector<FocusPoint> &points)
{
    double sum = 0;
    for (const FocusPoint &point : points)
        sum += point.temperature;
    return sum / static_cast<double>(points.size());
}

double temperatureResolution(const std::vector<FocusPoint> &points)
{
    // A temperature is rounded to ε·|T|, and the slope is off by about that over the spread of
    // the temperatures: a spread of √ε·|T| keeps half the digits of a double, a smaller one
    // leaves the slope to the rounding. The fit judges its rank with the temperatures beside
    // columns of 1 (the intercepts), so |T| counts as 1 °C at least. At 100 °C this is
    // 1.5e-6 °C, far below what a thermometer tells apart.
    constexpr double sqrtEpsilon = 0x1p-26;
    double largest = 1;
    for (const FocusPoint &point : points)
        largest = std::max(largest, std::abs(point.temperature));
    return sqrtEpsilon * largest;
}

bool temperaturesApart(double a, double b, double resolution) noexcept
{
    return std::abs(a - b) > resolution;
}

bool temperatureVariesWithinAFilter(const std::vector<FocusPoint> &points, double resolution)
{
    // Each filter's coldest and warmest point.
    std::map<std::size_t, std::pair<double, double>> ranges;
    for (const FocusPoint &point : points) {
        const auto at =
            ranges.try_emplace(point.filter, point.temperature, point.temperature).first;
        at->second.first = std::min(at->second.first, point.temperature);
        at->second.second = std::max(at->second.second, point.temperature);
    }
    return std::any_of(ranges.begin(), ranges.end(), [&](const auto &range) {
        return temperaturesApart(range.second.first, range.second.second, resolution);
    });
}

} // namespace night
