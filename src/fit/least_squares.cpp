/*
 * Solves linear least squares through one column-pivoted QR of the design, whose R also yields the
 * inverse of JᵀJ without forming that product, which would square the condition number.
 */
#include "least_squares.h"

namespace fit {

// Needs full column rank, since the solve divides by R's diagonal.
Eigen::MatrixXd inverseNormalOf(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr)
{
    // J·P = Q·R, so JᵀJ = P·RᵀR·Pᵀ and its inverse is P·R⁻¹R⁻ᵀ·Pᵀ.
    const Eigen::Index p = qr.cols();
    // Below the diagonal matrixR() stores Householder vectors, so only the upper triangle may be
    // read.
    const Eigen::MatrixXd rInverse =
        qr.matrixR().topLeftCorner(p, p).triangularView<Eigen::Upper>().solve(
            Eigen::MatrixXd::Identity(p, p));
    const Eigen::MatrixXd permuted = rInverse * rInverse.transpose();
    return qr.colsPermutation() * permuted * qr.colsPermutation().transpose();
}

LinearSolution solveLeastSquares(const Eigen::MatrixXd &design, const Eigen::VectorXd &values)
{
    const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(design);
    LinearSolution solution;
    solution.fullRank = qr.rank() == design.cols();
    // Also catches fewer rows than columns, as 2 rows give rank 2 at most against 3 columns;
    // coefficients and inverseNormal are then left unset, so check fullRank first.
    if (!solution.fullRank)
        return solution;
    solution.coefficients = qr.solve(values);
    solution.inverseNormal = inverseNormalOf(qr);
    return solution;
}

} // namespace fit
