#include "measure/worker_count.h"

#include <algorithm>
#include <thread>

#ifdef __linux__
#include <sched.h>
#endif

namespace measure {

unsigned workerCount()
{
    // hardware_concurrency counts every processor of the machine, also those that taskset or a
    // cpuset keeps the process off; workers beyond the processors it may use only take turns,
    // each holding a frame. The affinity of the calling thread is the one its workers inherit.
    unsigned processors = 0;
#ifdef __linux__
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        processors = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    if (processors == 0)
        processors = std::thread::hardware_concurrency();
    return std::max(processors, 1u);
}

} // namespace measure
