#pragma once

#include <Eigen/Dense>

#include <cstddef>
#include <optional>
#include <vector>

namespace night {

/// One run as the line fit sees it.
struct FocusPoint {
    std::size_t filter = 0; ///< 0 to filters − 1
    double temperature = 0; ///< ignored without a slope
    double focus = 0;
    double sigma = 1; ///< the run weighs 1/sigma²
};

/// Best focus fitted as k·(T − T₀) + c_f, or as c_f alone without a slope: weighted least
/// squares with the covariance scaled as NightFit::scale says.
class FocusLine {
public:
    /// Every filter from 0 to filters − 1 must have a point, and with a slope some filter must
    /// have points at two temperatures; nothing when the points still do not fix the parameters.
    /// `weighted` says whether the sigmas are the runs' own (else all 1, and the scale is the
    /// residual standard deviation).
    static std::optional<FocusLine> fit(const std::vector<FocusPoint> &points, std::size_t filters,
                                        bool withSlope, bool weighted, double origin);

    bool withSlope() const noexcept { return withSlope_; }
    /// k and its variance; only with a slope.
    double slope() const { return parameters_(0); }
    double slopeVariance() const { return covariance_(0, 0); }
    /// c_f, and the covariance of two intercepts.
    double intercept(std::size_t filter) const { return parameters_(column(filter)); }
    double interceptCovariance(std::size_t a, std::size_t b) const
    {
        return covariance_(column(a), column(b));
    }
    /// The line's focus for `filter` at `temperature`, and its variance.
    double focusAt(std::size_t filter, double temperature) const;
    double focusVarianceAt(std::size_t filter, double temperature) const;
    /// The point's leverage h, its diagonal element of the hat matrix of the weighted fit:
    /// (x/σ)ᵀ(AᵀWA)⁻¹(x/σ), for x its row of the design.
    double leverage(const FocusPoint &point) const;

    /// Σ (residual / sigma)², n − p, and the scale S.
    double chiSquare() const noexcept { return chiSquare_; }
    std::size_t degreesOfFreedom() const noexcept { return degreesOfFreedom_; }
    double scale() const noexcept { return scale_; }

private:
    Eigen::Index column(std::size_t filter) const
    {
        return static_cast<Eigen::Index>(filter) + (withSlope_ ? 1 : 0);
    }
    Eigen::VectorXd design(std::size_t filter, double temperature) const;

    bool withSlope_ = false;
    double origin_ = 0;
    Eigen::VectorXd parameters_;
    Eigen::MatrixXd covariance_;
    /// (AᵀWA)⁻¹, unscaled.
    Eigen::MatrixXd inverseNormal_;
    double chiSquare_ = 0;
    std::size_t degreesOfFreedom_ = 0;
    double scale_ = 1;
};

/// The mean temperature of the points, the origin their line is fitted about.
double meanTemperature(const std::vector<FocusPoint> &points);

/// The spread of temperatures at and below which the points' temperatures count as one: what
/// rounding alone makes of them, for the slope.
double temperatureResolution(const std::vector<FocusPoint> &points);

/// Whether two temperatures are more than `resolution` apart: the one test of whether runs lie
/// at two temperatures.
bool temperaturesApart(double a, double b, double resolution) noexcept;

/// Whether some filter has points at two temperatures or more, which the slope needs.
bool temperatureVariesWithinAFilter(const std::vector<FocusPoint> &points, double resolution);

} // namespace night
