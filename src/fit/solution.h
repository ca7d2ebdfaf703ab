#pragma once

#include "fit/fit.h"
#include "fit/run.h"

#include <Eigen/Dense>

#include <algorithm>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace fit {

/// Consecutive rows of a weighted Jacobian, a block at a time: no model has more than four
/// parameters.
inline constexpr Eigen::Index jacobianBlock = 256;
using JacobianRows =
    Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::ColMajor, jacobianBlock, 4>;

/// The width a shape gives at a position, in the units its values are in.
using WidthFormula = double (*)(std::span<const double> shape, double position);

/// The freedom a model's misfit column gives its shape.
enum class Misfit { side, bottom };

/// What a model's own fitting hands on, in the scaled positions of Run::scaled: the rest of a
/// Fit (residuals, R², sigma, the common warnings) is worked out the same way for every model.
struct Solution {
    /// The model's shape (shapes.h) in scaled positions, and in positions.
    std::vector<double> scaled;
    std::vector<double> parameters;
    double bestFocusScaled = 0;
    /// The gradient of bestFocusScaled with respect to the scaled parameters, for the delta
    /// method.
    Eigen::VectorXd gradient;
    /// (JᵀWJ)⁻¹ of the scaled parameters.
    Eigen::MatrixXd inverseNormal;
    /// The weighted Jacobian √W·J a block of rows at a time, which no model holds whole: fills
    /// `rows` (sized already, at most jacobianBlock of them) with the rows of the readings from
    /// `first` on.
    std::function<void(std::size_t first, JacobianRows &rows)> jacobianRows;
    /// Reading i's value, unweighted, of a column the model lacks and a run of another shape
    /// loads on: one side steeper than the other (v, hyperbola, parabola), or a rounded bottom
    /// (trend). Freeing it tells how far best focus would move were the shape let differ.
    std::function<double(std::size_t i)> misfitColumn;
    /// Reading i's value, unweighted, of a second column the model lacks, symmetric about best
    /// focus, that its residuals on the runs star widths make load on: a flatter bottom and
    /// straighter wings (the parabola's), a rounded bottom (the V's). Empty where there is
    /// none.
    std::function<double(std::size_t i)> shapeColumn;
    /// The model grown by misfitColumn and shapeColumn, for a model whose curve one step from
    /// the fit does not follow far enough (the V's, whose kink the step moves readings across):
    /// its width at a scaled position for the grown shape, the scaled shape followed by the
    /// columns' coefficients (zero for the model's own curve), and the grown shape's best
    /// focus. Empty where one step is enough.
    WidthFormula grownWidth = nullptr;
    double (*grownBestFocus)(std::span<const double> grown) = nullptr;
    /// What misfitColumn frees: a side, which biases best focus on runs whose sides differ, or
    /// the bottom's shape.
    Misfit misfit = Misfit::side;
    std::optional<double> zeroCrossingDistance;
    std::optional<std::size_t> fallingReadings;
    std::vector<Note> warnings;
};

/// The rows of a solution's weighted Jacobian read in order of the readings, a block at a time:
/// row(i) for i = 0, 1, … in turn, each valid until the next call.
class JacobianReader {
public:
    JacobianReader(const Solution &solution, Eigen::Index readings, Eigen::Index parameters)
        : solution_(solution), readings_(readings), parameters_(parameters)
    {
    }

    auto row(Eigen::Index i)
    {
        const Eigen::Index inBlock = i % jacobianBlock;
        if (inBlock == 0) {
            rows_.resize(std::min(jacobianBlock, readings_ - i), parameters_);
            solution_.jacobianRows(static_cast<std::size_t>(i), rows_);
        }
        return rows_.row(inBlock);
    }

private:
    const Solution &solution_;
    Eigen::Index readings_;
    Eigen::Index parameters_;
    JacobianRows rows_;
};

/// One model as the table in models.cpp lists it.
struct ModelRow {
    Model model;
    std::string_view name;
    /// The names of the shape's fields, in their order.
    std::vector<std::string_view> parameterNames;
    Solution (*fit)(const Run &run);
    WidthFormula width;
    std::string_view description;
};

/// Reading i's residual times √weight, for the curve of the scaled shape `scaled`.
double weightedResidual(const ModelRow &row, const Run &run, const std::vector<double> &scaled,
                        std::size_t i);

/// Completes the fit: SSE and R² from the residuals, sigma (robust_sigma.h) and its 95 %
/// interval in position units, whether best focus is extrapolated, and the warnings about R²
/// and outlying readings.
Fit finishFit(const ModelRow &row, const Run &run, Solution solution);

} // namespace fit
