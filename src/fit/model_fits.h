#pragma once

#include "fit/run.h"
#include "solution.h"

namespace fit {

// Each model's own fitting, in the scaled positions of Run::scaled.
Solution fitV(const Run &run);
Solution fitTrend(const Run &run);
Solution fitHyperbola(const Run &run);
Solution fitParabola(const Run &run);

} // namespace fit
