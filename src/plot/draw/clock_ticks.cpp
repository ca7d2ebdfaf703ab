#include "plot/draw/clock_ticks.h"

#include "plot/clock_text.h"

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

namespace plot {
namespace {

constexpr double minute = 60, hour = 3600, day = 86400;

// The steps a clock is read in, smallest first.
constexpr std::array<double, 20> clockSteps{
    1,          2,          5,           10,          15,          30,     minute,
    2 * minute, 5 * minute, 10 * minute, 15 * minute, 30 * minute, hour,   2 * hour,
    3 * hour,   6 * hour,   12 * hour,   day,         2 * day,     7 * day};

// The time of day of `seconds` from 1970-01-01, "21:30" or "21:30:15", to the nearest second.
std::string clockText(double seconds, bool withSeconds)
{
    const long whole = std::lround(seconds - std::floor(seconds / day) * day) % 86400;
    char text[16];
    if (withSeconds)
        std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    else
        std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 3600, whole / 60 % 60);
    return text;
}

// The number of multiples of `step` from low to high.
double countIn(double low, double high, double step)
{
    return std::floor(high / step) - std::ceil(low / step) + 1;
}

} // namespace

Ticks clockTicks(double low, double high, int maxCount)
{
    Ticks ticks;
    double step = 0;
    for (const double candidate : clockSteps)
        if (countIn(low, high, candidate) <= maxCount) {
            step = candidate;
            break;
        }
    // Beyond a week, 1, 2 and 5 times a power of ten days.
    for (double days = 10; step == 0 && std::isfinite(days); days *= 10)
        for (const double mantissa : {1.0, 2.0, 5.0})
            if (step == 0 && countIn(low, high, mantissa * days * day) <= maxCount)
                step = mantissa * days * day;
    if (step == 0)
        return ticks;
    ticks.step = step;
    // Counted, not stepped up to `high`: far from 1970 a double's n + 1 may be n.
    const double first = std::ceil(low / step);
    const int count = static_cast<int>(countIn(low, high, step));
    for (int i = 0; i < count; ++i)
        ticks.values.push_back((first + i) * step);
    return ticks;
}

AxisLabels clockLabels(const Ticks &ticks)
{
    AxisLabels labels;
    const bool dates = ticks.step >= day;
    for (const double value : ticks.values)
        labels.labels.push_back(dates ? dateText(value) : clockText(value, ticks.step < minute));
    if (!dates && !ticks.values.empty()) {
        const std::string first = dateText(ticks.values.front()),
                          last = dateText(ticks.values.back());
        labels.offset = first == last ? first : first + " – " + last;
    }
    return labels;
}

} // namespace plot
