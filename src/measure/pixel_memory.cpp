#include "pixel_memory.h"

#include "measure/frame_budget.h"
#include "measure/frame_memory.h"

#include <cstdint>
#include <mutex>
#include <utility>

#ifdef __linux__
#include <malloc.h>
#include <sys/mman.h>
#endif

namespace measure {

namespace {

thread_local PixelRoom *threadRoom = nullptr;

} // namespace

PixelRoom::PixelRoom(FrameBudget &budget) : budget_(budget), outer_(threadRoom)
{
    threadRoom = this;
}

PixelRoom::~PixelRoom()
{
    threadRoom = outer_;
    kept_ = {};
    image_.reset();
    budget_.give(held_);
}

void PixelRoom::makeRoom(std::size_t pixels)
{
    const std::size_t bytes = frameBytes(pixels);
    // The frames of a run are mostly of one size, and what the last one held serves the next;
    // but not while others wait, nor when it is more than twice what the frame needs, or this
    // worker would keep them waiting for memory it does not use.
    if (bytes <= held_ && held_ / 2 <= bytes && !budget_.anyoneWaits())
        return;
    // Nothing is held while waiting: what a worker waits for is held by workers that measure,
    // and they go on.
    kept_ = {};
    image_.reset();
    imageCapacity_ = 0;
    budget_.give(std::exchange(held_, 0));
    budget_.take(bytes);
    held_ = bytes;
}

ImageMemory::ImageMemory(std::size_t count)
{
    if (threadRoom != nullptr && threadRoom->imageCapacity_ >= count) {
        data_ = std::move(threadRoom->image_);
        capacity_ = std::exchange(threadRoom->imageCapacity_, 0);
        return;
    }
    if (threadRoom != nullptr) {
        // Too small: let go before new memory is taken.
        threadRoom->image_.reset();
        threadRoom->imageCapacity_ = 0;
    }
    data_ = std::make_unique_for_overwrite<float[]>(count);
    capacity_ = count;
}

ImageMemory::~ImageMemory()
{
    if (threadRoom != nullptr && capacity_ > threadRoom->imageCapacity_) {
        threadRoom->image_ = std::move(data_);
        threadRoom->imageCapacity_ = capacity_;
    }
}

void keepFreedMemory()
{
#ifdef __linux__
    static std::once_flag once;
    std::call_once(once, [] {
        // glibc maps a block of 128 kB or more apart (a threshold that rises as such blocks are
        // freed) and unmaps it when it is freed, and gives the free top of a heap back to the
        // kernel: either way the next frame's block is new pages, faulted in and zeroed. 32 MiB
        // is the highest threshold it takes (larger blocks, a frame's pixels, PixelRoom keeps),
        // and 64 MiB the size of a worker's heap.
        mallopt(M_MMAP_THRESHOLD, 32 << 20);
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
    });
#endif
}

void awaitRoomFor(std::size_t pixels)
{
    if (threadRoom != nullptr)
        threadRoom->makeRoom(pixels);
}

void reservePixels(std::vector<float> &pixels, std::size_t count)
{
    if (pixels.capacity() >= count)
        return;
    if (threadRoom != nullptr) {
        // What the room kept is let go before new memory is taken when it is too small.
        std::vector<float> kept = threadRoom->takeKept();
        if (kept.capacity() >= count) {
            pixels = std::move(kept);
            return;
        }
    }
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
