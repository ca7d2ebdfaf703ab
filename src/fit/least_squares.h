#pragma once

#include <Eigen/Dense>

#include <optional>

namespace fit {

/// A linear least-squares solution with what its uncertainty needs.
struct LinearSolution {
    Eigen::VectorXd coefficients;
    /// (JᵀJ)⁻¹ of the design it was solved from; multiplied by s² it is the covariance.
    Eigen::MatrixXd inverseNormal;
    bool fullRank = false;
};

/// Solves design · coefficients ≈ values in the least-squares sense, by column-pivoting
/// Householder QR. Rows are expected to carry their weights already (multiplied by √weight).
LinearSolution solveLeastSquares(const Eigen::MatrixXd &design, const Eigen::VectorXd &values);

/// (JᵀJ)⁻¹ from the QR factorisation of J, without forming JᵀJ (which would square its
/// condition number).
Eigen::MatrixXd inverseNormalOf(const Eigen::ColPivHouseholderQR<Eigen::MatrixXd> &qr);

} // namespace fit
