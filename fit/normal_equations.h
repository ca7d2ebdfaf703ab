#pragma once

// Least squares with three parameters solved from sums over the run rather than from a design
// matrix: the 3 x 3 normal equations JᵀWJ·p = JᵀWy, accumulated in one pass and factorised by
// Cholesky in long double. The positions are scaled onto [-1, 1] (Run::scaled), which keeps
// these systems well conditioned.

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

namespace fit {

using Matrix3L = std::array<std::array<long double, 3>, 3>;
using Vector3L = std::array<long double, 3>;

/// Sums of `count` terms over readings 0..n-1: `add(i, sums)` adds reading i's terms into
/// sums. Each block of readings is summed in double, the blocks in long double, so that the
/// rounding of a sum grows with the block and not with the run.
template <std::size_t count, class Add>
std::array<long double, count> blockSums(std::size_t n, Add add)
{
    constexpr std::size_t block = 256;
    std::array<long double, count> total{};
    for (std::size_t start = 0; start < n; start += block) {
        std::array<double, count> sums{};
        const std::size_t stop = std::min(n, start + block);
        for (std::size_t i = start; i < stop; ++i)
            add(i, sums);
        for (std::size_t k = 0; k < count; ++k)
            total[k] += sums[k];
    }
    return total;
}

/// The symmetric matrix of those elements of its upper triangle.
Matrix3L symmetricOf(long double n00, long double n01, long double n02, long double n11,
                     long double n12, long double n22);

/// The Cholesky factor of a symmetric 3 x 3 matrix, or nothing when the matrix is not positive
/// definite to within rounding: when its three columns cannot be told apart.
class Cholesky3 {
public:
    static std::optional<Cholesky3> of(const Matrix3L &matrix);

    Vector3L solve(const Vector3L &right) const;
    /// The matrix's inverse.
    Eigen::MatrixXd inverse() const;

private:
    Matrix3L lower_{};
};

} // namespace fit
