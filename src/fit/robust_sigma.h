#pragma once

#include "fit/run.h"
#include "solution.h"

namespace fit {

/// The standard error of best focus in position units, robust to a curve of the wrong shape: the
/// HC3 sandwich spread, and added to it the square of how much further best focus would move
/// were the model's misfit column (Solution::misfitColumn) freed than it moves so by chance.
/// Where the residuals are rounding, s·√(gᵀ(JᵀWJ)⁻¹g); NaN when no residual is left.
double sigmaOf(const ModelRow &row, const Run &run, const Solution &solution, double sse);

} // namespace fit
