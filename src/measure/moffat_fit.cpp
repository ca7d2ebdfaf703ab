// The Moffat profile of a star by Eigen's port of MINPACK's lmder, with the Jacobian written
// out. FWHM = 2α·√(2^(1/β) − 1).
//
// The sky is the star's own, subtracted before: a constant fitted beside it trades off against
// β on the few pixels of a sharp star, and a fit then wanders to a deep negative sky and a β
// far below any star's. β is held within its bounds by fitting t, β = low + (high − low) / (1 +
// e^−t), so that the solver never steps outside them.

#include "moffat_fit.h"

#include <Eigen/Dense>
#include <unsupported/Eigen/NonLinearOptimization>

#include <cmath>
#include <vector>

namespace measure {

namespace {

// β's bounds: below 1 a profile's flux is unbounded, and above 20 it is a Gaussian's.
constexpr double lowestBeta = 1.0;
constexpr double highestBeta = 20.0;

double betaOf(double t)
{
    return lowestBeta + (highestBeta - lowestBeta) / (1 + std::exp(-t));
}

// Parameters: amplitude, centre x and y, α, and t for β.
// The solver asks for the Jacobian at the point whose residuals it has just had, so the
// profile's powers computed for those are kept for it.
struct MoffatResiduals {
    const StarPixels &pixels;
    mutable Eigen::VectorXd at{};
    mutable std::vector<double> profile{};
    mutable std::vector<double> logQ{};

    Eigen::Index values() const { return static_cast<Eigen::Index>(pixels.value.size()); }

    void evaluate(const Eigen::VectorXd &p) const
    {
        if (at.size() == p.size() && at == p)
            return;
        const double alpha2 = p[3] * p[3];
        profile.resize(pixels.value.size());
        logQ.resize(pixels.value.size());
        for (std::size_t k = 0; k < pixels.value.size(); ++k) {
            const double dx = pixels.x[k] - p[1];
            const double dy = pixels.y[k] - p[2];
            logQ[k] = std::log(1 + (dx * dx + dy * dy) / alpha2);
            profile[k] = std::exp(-betaOf(p[4]) * logQ[k]);
        }
        at = p;
    }

    int operator()(const Eigen::VectorXd &p, Eigen::VectorXd &residuals) const
    {
        evaluate(p);
        for (Eigen::Index i = 0; i < values(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            residuals[i] = p[0] * profile[k] - pixels.value[k];
        }
        return 0;
    }

    int df(const Eigen::VectorXd &p, Eigen::MatrixXd &jacobian) const
    {
        evaluate(p);
        const double alpha2 = p[3] * p[3];
        const double beta = betaOf(p[4]);
        const double betaSlope =
            (beta - lowestBeta) * (highestBeta - beta) / (highestBeta - lowestBeta);
        for (Eigen::Index i = 0; i < values(); ++i) {
            const auto k = static_cast<std::size_t>(i);
            const double dx = pixels.x[k] - p[1];
            const double dy = pixels.y[k] - p[2];
            const double d2 = dx * dx + dy * dy;
            const double q = 1 + d2 / alpha2;
            const double f = profile[k];
            const double common = 2 * p[0] * beta * f / (q * alpha2);
            jacobian(i, 0) = f;
            jacobian(i, 1) = common * dx;
            jacobian(i, 2) = common * dy;
            jacobian(i, 3) = common * d2 / p[3];
            jacobian(i, 4) = -p[0] * f * logQ[k] * betaSlope;
        }
        return 0;
    }
};

} // namespace

std::optional<MoffatProfile> fitMoffat(const StarPixels &pixels, double x, double y, double peak,
                                       double hfr)
{
    if (pixels.value.size() < 12)
        return std::nullopt;
    // For β = 3 the half-flux radius is α·√(√2 − 1).
    constexpr double startBeta = 3;
    Eigen::VectorXd p(5);
    p << peak, x, y, hfr / 0.6436,
        -std::log((highestBeta - lowestBeta) / (startBeta - lowestBeta) - 1);
    MoffatResiduals residuals{pixels};
    Eigen::LevenbergMarquardt<MoffatResiduals> solver(residuals);
    solver.parameters.xtol = 1e-6;
    solver.parameters.ftol = 1e-6;
    // A sharp star's fit takes a few dozen evaluations, and one that starts far off a few
    // hundred: the limit is for fits that would never end.
    solver.parameters.maxfev = 1000;
    const auto status = solver.minimize(p);
    using Eigen::LevenbergMarquardtSpace::Status;
    const bool converged = status == Status::RelativeReductionTooSmall ||
                           status == Status::RelativeErrorTooSmall ||
                           status == Status::RelativeErrorAndReductionTooSmall ||
                           status == Status::CosinusTooSmall || status == Status::FtolTooSmall ||
                           status == Status::XtolTooSmall || status == Status::GtolTooSmall;
    if (!converged || !p.allFinite() || !(p[0] > 0))
        return std::nullopt;
    if (std::hypot(p[1] - x, p[2] - y) > std::max(1.0, hfr))
        return std::nullopt;
    MoffatProfile profile;
    profile.x = p[1];
    profile.y = p[2];
    profile.beta = betaOf(p[4]);
    profile.fwhm = 2 * std::abs(p[3]) * std::sqrt(std::pow(2.0, 1 / profile.beta) - 1);
    return profile;
}

} // namespace measure
