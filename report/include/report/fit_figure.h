#pragma once

#include "fit/model.h"
#include "fit/run.h"
#include "plot/figure.h"

#include <vector>

namespace report {

/// The picture of a run's fits: the readings with their error bars, each fit's curve across the
/// run, its best focus with the ±sigma band, and a title with the model, best focus ± sigma and
/// R² (the curves' names carry them when there are several).
plot::Figure fitFigure(const fit::Run &run, const std::vector<fit::Fit> &fits);

} // namespace report
