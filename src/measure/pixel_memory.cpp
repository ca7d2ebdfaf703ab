#include "pixel_memory.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#endif

namespace measure {

void reservePixels(std::vector<float> &pixels, std::size_t count)
{
    if (pixels.capacity() >= count)
        return;
    pixels = {};
    pixels.reserve(count);
#ifdef MADV_HUGEPAGE
    // Advice only, given before any page is touched: where huge pages are off or used up, the
    // kernel takes small ones, as it would without it.
    constexpr std::uintptr_t hugePage = std::uintptr_t{2} << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(pixels.data());
    const std::uintptr_t end = begin + count * sizeof(float);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = end & ~(hugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE);
#endif
}

} // namespace measure
