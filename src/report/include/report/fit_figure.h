#pragma once

#include "fit/run.h"
#include "plot/figure.h"
#include "report/fit_report.h"

#include <string>
#include <vector>

namespace report {

/// What a picture's title says of one fit: its summary (fitSummary) once the run brackets focus;
/// while it does not, or its best focus is extrapolated, or R² is below 0.9, why there is no
/// best focus to take yet and which way to go on ("v: not bracketed yet: keep going towards
/// higher positions").
std::string headline(const fit::Run &run, const fit::Fit &fit);

/// The picture of a run's fits: the readings with their error bars, each fit's curve across the
/// run, computed in the run's scaled positions as it was fitted, its best focus with the ±sigma
/// band, and a title: one fit's headline, or the count of models and readings (the curves' names
/// carry each fit's summary, and a model that could not be fitted is named among them). Each
/// model has its own colour, the same in every picture.
plot::Figure fitFigure(const fit::Run &run, const std::vector<ModelOutcome> &outcomes);

} // namespace report
