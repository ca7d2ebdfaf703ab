#pragma once

#include "fit/run.h"
#include "plot/figure.h"
#include "report/fit_report.h"

#include <vector>

namespace report {

/// The picture of a run's fits: the readings with their error bars, each fit's curve across the
/// run, computed in the run's scaled positions as it was fitted, its best focus with the ±sigma
/// band, and a title with the model, best focus ± sigma and R² (the curves' names carry them
/// when there are several, and a model that could not be fitted is named among them). Each
/// model has its own colour, the same in every picture.
plot::Figure fitFigure(const fit::Run &run, const std::vector<ModelOutcome> &outcomes);

} // namespace report
