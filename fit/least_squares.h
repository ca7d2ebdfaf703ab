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

/// (JᵀJ)⁻¹ of a Jacobian whose columns may be in units of their own (widths, widths per
/// position): each is scaled to unit length before the factorisation, so that its rank is judged
/// alike in any unit, and the scales are taken out again. Nothing when the columns are not
/// independent.
std::optional<Eigen::MatrixXd> inverseNormalOfColumns(const Eigen::MatrixXd &jacobian);

} // namespace fit
