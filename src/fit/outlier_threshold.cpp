/*
 * Divides outlierLevel over two tails of each test, as Bonferroni's correction does.
 */
#include "fit/outlier_threshold.h"

#include "fit/student_t.h"

namespace fit {

double outlierThreshold(std::size_t tested, double degrees)
{
    return studentTQuantile(outlierLevel / (2 * static_cast<double>(tested)), degrees);
}

} // namespace fit
