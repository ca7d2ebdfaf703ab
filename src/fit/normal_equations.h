#pragma once

// Least squares with a few parameters solved from sums over the run rather than from a design
// matrix: the normal equations JᵀWJ·p = JᵀWy, accumulated in one pass and factorised by
// Cholesky in long double. The positions are scaled onto [-1, 1] (Run::scaled), which keeps
// these systems well conditioned.

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace fit {

template <std::size_t n> using MatrixL = std::array<std::array<long double, n>, n>;
template <std::size_t n> using VectorL = std::array<long double, n>;
using Matrix3L = MatrixL<3>;
using Vector3L = VectorL<3>;

/// The readings summed in double before a sum is carried on in long double.
constexpr std::size_t sumBlock = 256;

/// The terms of readings start..stop-1 summed in double.
template <std::size_t count, class Add>
std::array<double, count> blockSum(std::size_t start, std::size_t stop, Add &add)
{
    std::array<double, count> sums{};
    for (std::size_t i = start; i < stop; ++i)
        add(i, sums);
    return sums;
}

/// Sums of `count` terms over readings 0..n-1: `add(i, sums)` adds reading i's terms into
/// sums. Each block of readings is summed in double, the blocks in long double, so that the
/// rounding of a sum grows with the block and not with the run.
template <std::size_t count, class Add>
std::array<long double, count> blockSums(std::size_t n, Add add)
{
    std::array<long double, count> total{};
    for (std::size_t start = 0; start < n; start += sumBlock) {
        const std::array<double, count> sums =
            blockSum<count>(start, std::min(n, start + sumBlock), add);
        for (std::size_t k = 0; k < count; ++k)
            total[k] += sums[k];
    }
    return total;
}

/// The threads a pass over n readings is shared among: 1 for a run too short to gain from
/// more, else up to 4 of the processors the process may run on.
std::size_t passThreads(std::size_t n);

/// blockSums, the same to the last bit, with its blocks summed on passThreads(n) threads:
/// each block is summed in double as there, and the blocks in long double in their order, on
/// the calling thread. `add` is called from several threads at once.
template <std::size_t count, class Add>
std::array<long double, count> sharedBlockSums(std::size_t n, Add add)
{
    const std::size_t threads = passThreads(n);
    if (threads < 2)
        return blockSums<count>(n, add);
    const std::size_t blocks = (n + sumBlock - 1) / sumBlock;
    std::vector<std::array<double, count>> sums(blocks);
    const auto sumBlocks = [&sums, &add, n](std::size_t first, std::size_t last) {
        for (std::size_t b = first; b < last; ++b)
            sums[b] = blockSum<count>(b * sumBlock, std::min(n, (b + 1) * sumBlock), add);
    };
    const std::size_t share = (blocks + threads - 1) / threads;
    {
        std::vector<std::jthread> helpers;
        for (std::size_t t = 1; t < threads; ++t) {
            const std::size_t first = std::min(blocks, t * share),
                              last = std::min(blocks, (t + 1) * share);
            try {
                helpers.emplace_back(sumBlocks, first, last);
            } catch (const std::system_error &) {
                // No thread to be had: this one sums those blocks too.
                sumBlocks(first, last);
            }
        }
        sumBlocks(0, std::min(blocks, share));
    }
    std::array<long double, count> total{};
    for (const std::array<double, count> &block : sums)
        for (std::size_t k = 0; k < count; ++k)
            total[k] += block[k];
    return total;
}

/// The normal equations of a linear least-squares problem: JᵀWJ and JᵀWy.
template <std::size_t k> struct NormalEquations {
    MatrixL<k> normal{};
    VectorL<k> right{};
};

/// The normal equations of readings 0..n-1, whose rows `row(i, x, weight, y)` gives: the design
/// row x, the reading's weight and its value y. One pass, summed as blockSums sums, shared
/// among threads (sharedBlockSums): `row` is called from several threads at once.
template <std::size_t k, class Row> NormalEquations<k> normalEquationsOf(std::size_t n, Row row)
{
    constexpr std::size_t upper = k * (k + 1) / 2;
    const std::array<long double, upper + k> s =
        sharedBlockSums<upper + k>(n, [&](std::size_t i, std::array<double, upper + k> &sums) {
            std::array<double, k> x{};
            double weight = 1;
            double y = 0;
            row(i, x, weight, y);
            std::size_t at = 0;
            for (std::size_t a = 0; a < k; ++a) {
                const double wx = weight * x[a];
                for (std::size_t b = a; b < k; ++b)
                    sums[at++] += wx * x[b];
                sums[upper + a] += wx * y;
            }
        });
    NormalEquations<k> equations;
    std::size_t at = 0;
    for (std::size_t a = 0; a < k; ++a) {
        for (std::size_t b = a; b < k; ++b)
            equations.normal[a][b] = equations.normal[b][a] = s[at++];
        equations.right[a] = s[upper + a];
    }
    return equations;
}

/// The symmetric matrix of those elements of its upper triangle.
Matrix3L symmetricOf(long double n00, long double n01, long double n02, long double n11,
                     long double n12, long double n22);

/// The Cholesky factor of a symmetric n x n matrix, or nothing when the matrix is not positive
/// definite to within rounding: when its columns cannot be told apart.
template <std::size_t n> class Cholesky {
public:
    static std::optional<Cholesky> of(const MatrixL<n> &matrix)
    {
        // A pivot below this share of the largest diagonal element is rounding: the column it
        // belongs to is a combination of the others. As a rank test on J it is QR's, 3·ε of the
        // largest column, squared.
        constexpr long double epsilon = std::numeric_limits<double>::epsilon();
        long double largest = 0;
        for (std::size_t i = 0; i < n; ++i)
            largest = std::max(largest, matrix[i][i]);
        const long double smallest = 9 * epsilon * epsilon * largest;
        Cholesky factor;
        MatrixL<n> &l = factor.lower_;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j <= i; ++j) {
                long double sum = matrix[i][j];
                for (std::size_t k = 0; k < j; ++k)
                    sum -= l[i][k] * l[j][k];
                if (i == j) {
                    if (!(sum > smallest) || !std::isfinite(sum))
                        return std::nullopt;
                    l[i][i] = std::sqrt(sum);
                } else {
                    l[i][j] = sum / l[j][j];
                }
            }
        return factor;
    }

    VectorL<n> solve(const VectorL<n> &right) const
    {
        const MatrixL<n> &l = lower_;
        VectorL<n> y{};
        for (std::size_t i = 0; i < n; ++i) {
            long double sum = right[i];
            for (std::size_t k = 0; k < i; ++k)
                sum -= l[i][k] * y[k];
            y[i] = sum / l[i][i];
        }
        VectorL<n> x{};
        for (std::size_t i = n; i-- > 0;) {
            long double sum = y[i];
            for (std::size_t k = i + 1; k < n; ++k)
                sum -= l[k][i] * x[k];
            x[i] = sum / l[i][i];
        }
        return x;
    }

    /// The matrix's inverse.
    Eigen::MatrixXd inverse() const
    {
        const auto size = static_cast<Eigen::Index>(n);
        Eigen::MatrixXd inverse(size, size);
        for (std::size_t column = 0; column < n; ++column) {
            VectorL<n> unit{};
            unit[column] = 1;
            const VectorL<n> x = solve(unit);
            for (std::size_t row = 0; row < n; ++row)
                inverse(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(column)) =
                    static_cast<double>(x[row]);
        }
        return inverse;
    }

private:
    MatrixL<n> lower_{};
};

using Cholesky3 = Cholesky<3>;

/// (JᵀWJ)⁻¹ from the normal matrix of a Jacobian whose columns may be in units of their own
/// (widths, widths per position): each column is scaled to unit length before the
/// factorisation, so that its rank is judged alike in any unit, and the scales are taken out
/// again. Nothing when the columns are not independent.
template <std::size_t n> std::optional<Eigen::MatrixXd> inverseOfNormal(const MatrixL<n> &normal)
{
    VectorL<n> scales{};
    for (std::size_t i = 0; i < n; ++i) {
        scales[i] = 1 / std::sqrt(normal[i][i]);
        if (!std::isfinite(scales[i]))
            return std::nullopt;
    }
    MatrixL<n> scaled{};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            scaled[i][j] = normal[i][j] * scales[i] * scales[j];
    const std::optional<Cholesky<n>> factor = Cholesky<n>::of(scaled);
    if (!factor)
        return std::nullopt;
    Eigen::MatrixXd inverse = factor->inverse();
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            inverse(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) *=
                static_cast<double>(scales[i] * scales[j]);
    return inverse;
}

} // namespace fit
