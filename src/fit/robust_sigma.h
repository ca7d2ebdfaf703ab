#pragma once

#include "fit/run.h"
#include "solution.h"

namespace fit {

/// Sigma of best focus and its 95 % interval, as distances below and above best focus, in
/// position units.
struct Uncertainty {
    double sigma = 0;
    double below = 0, above = 0;
};

/// Sigma, the standard error of best focus robust to a curve of the wrong shape, and its 95 %
/// interval. For a model whose misfit column (Solution::misfitColumn) frees a side: sigma is
/// the reach that holds 68.27 % of best focus's error, taken as normal about the move to the
/// model grown by that column (and by Solution::shapeColumn) in the share that is beyond
/// chance, with the noise that the grown model's residuals show; the interval is the least that
/// holds ±sigma, the model's own t-interval from that noise (best focus ± t·√V, N − k degrees
/// of freedom) and the grown model's (its best focus ± t·√(V + V_d), N − k − columns): the
/// readings do not tell a run whose sides differ from one that chance moved, and either is
/// held. For the trend, and where the grown model leaves too few residuals: the HC3 sandwich
/// spread, and added to it the move of best focus were the misfit column freed, in the same
/// share beyond chance, with best focus ± t·sigma; the trend's interval holds too the model
/// grown by its column (best focus + d ± t·√(V + V_d), N − k − 1 degrees of freedom). Where the
/// residuals are rounding, s·√(gᵀ(JᵀWJ)⁻¹g); NaN when no residual is left.
Uncertainty uncertaintyOf(const ModelRow &row, const Run &run, const Solution &solution,
                          double sse);

} // namespace fit
