#include "normal_equations.h"

#include <sched.h>

#include <algorithm>

namespace fit {

Matrix3L symmetricOf(long double n00, long double n01, long double n02, long double n11,
                     long double n12, long double n22)
{
    return {{{n00, n01, n02}, {n01, n11, n12}, {n02, n12, n22}}};
}

std::size_t passThreads(std::size_t n)
{
    // A thread costs tens of microseconds to start: a pass of 64 Ki readings takes a few
    // hundred, and a share of fewer than 32 Ki gains little.
    constexpr std::size_t fewest = std::size_t{1} << 16, share = std::size_t{1} << 15;
    if (n < fewest)
        return 1;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const std::size_t processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0
                                       ? static_cast<std::size_t>(CPU_COUNT(&allowed))
                                       : 1;
    return std::clamp<std::size_t>(std::min(processors, n / share), 1, 4);
}

} // namespace fit
