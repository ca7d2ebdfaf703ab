/*
 * Turns seconds from 1970-01-01 into a calendar date, year first.
 */
#include "plot/clock_text.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace plot {

std::string dateText(double seconds)
{
    constexpr double secondsPerDay = 86400;
    // Rounding down keeps times before 1970 on their own day: -1 s gives day -1, 1969-12-31, where
    // truncation would give 1970-01-01.
    const std::chrono::sys_days day{
        std::chrono::days(static_cast<long>(std::floor(seconds / secondsPerDay)))};
    const std::chrono::year_month_day date(day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

} // namespace plot
