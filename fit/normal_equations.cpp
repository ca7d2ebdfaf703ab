/*
 * Factorises a symmetric 3 x 3 matrix as L·Lᵀ and solves systems with it in long double. The
 * factorisation stops at the first pivot that is not clearly positive, so the divisions by L's
 * diagonal in the solves rest on pivots already checked. The inverse is built from three such
 * solves and rounded to double only at the end.
 */
#include "normal_equations.h"

#include <cmath>
#include <limits>

namespace fit {

Matrix3L symmetricOf(long double n00, long double n01, long double n02, long double n11,
                     long double n12, long double n22)
{
    return {{{n00, n01, n02}, {n01, n11, n12}, {n02, n12, n22}}};
}

std::optional<Cholesky3> Cholesky3::of(const Matrix3L &matrix)
{
    // A pivot below this share of the largest diagonal element is rounding: the column it
    // belongs to is a combination of the others. As a rank test on J it is QR's, 3·ε of the
    // largest column, squared.
    constexpr long double epsilon = std::numeric_limits<double>::epsilon();
    const long double largest = std::max({matrix[0][0], matrix[1][1], matrix[2][2]});
    const long double smallest = 9 * epsilon * epsilon * largest;
    Cholesky3 factor;
    Matrix3L &l = factor.lower_;
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j <= i; ++j) {
            // Only the lower triangle of the matrix is read. Each row runs up to its diagonal, so
            // the elements the pivot subtracts are already final.
            long double sum = matrix[i][j];
            for (std::size_t k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            if (i == j) {
                // Written as a negated comparison so that a NaN pivot fails too; a matrix of zeros
                // fails as 0 > 0.
                if (!(sum > smallest) || !std::isfinite(sum))
                    return std::nullopt;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    return factor;
}

Vector3L Cholesky3::solve(const Vector3L &right) const
{
    const Matrix3L &l = lower_;
    Vector3L y{};
    for (std::size_t i = 0; i < 3; ++i) {
        long double sum = right[i];
        for (std::size_t k = 0; k < i; ++k)
            sum -= l[i][k] * y[k];
        y[i] = sum / l[i][i];
    }
    Vector3L x{};
    // Back substitution with Lᵀ, read as l[k][i]. The test decrements the unsigned index, giving
    // 2, 1, 0 without wrapping inside the body.
    for (std::size_t i = 3; i-- > 0;) {
        long double sum = y[i];
        for (std::size_t k = i + 1; k < 3; ++k)
            sum -= l[k][i] * x[k];
        x[i] = sum / l[i][i];
    }
    return x;
}

Eigen::MatrixXd Cholesky3::inverse() const
{
    Eigen::MatrixXd inverse(3, 3);
    for (std::size_t column = 0; column < 3; ++column) {
        Vector3L unit{};
        unit[column] = 1;
        const Vector3L x = solve(unit);
        for (std::size_t row = 0; row < 3; ++row)
            inverse(static_cast<Eigen::Index>(row), static_cast<Eigen::Index>(column)) =
                static_cast<double>(x[row]);
    }
    return inverse;
}

} // namespace fit
