#pragma once

#include "fit/run.h"
#include "solution.h"

namespace fit {

/// The standard error of best focus in position units, robust to a curve of the wrong shape.
/// For a model whose misfit column (Solution::misfitColumn) frees a side: the reach that holds
/// 68.27 % of best focus's error, taken as normal about the move to the model grown by that
/// column (and by Solution::shapeColumn) beyond chance, with the spread of the noise that the
/// grown model's residuals show. For the trend, and where the grown model leaves too few
/// residuals: the HC3 sandwich spread, and added to it the square of how much further best focus
/// would move were the misfit column freed than it moves so by chance. Where the residuals are
/// rounding, s·√(gᵀ(JᵀWJ)⁻¹g); NaN when no residual is left.
double sigmaOf(const ModelRow &row, const Run &run, const Solution &solution, double sse);

} // namespace fit
