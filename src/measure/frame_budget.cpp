/*
 * Counts the bytes threads hold and admits blocking callers strictly in order of arrival, by
 * ticket.
 */
#include "measure/frame_budget.h"

namespace measure {

void FrameBudget::take(std::size_t bytes)
{
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = nextTicket_++;
    changed_.wait(lock, [&] { return ticket == serving_ && fits(bytes); });
    held_ += bytes;
    ++serving_;
    changed_.notify_all();
}

bool FrameBudget::tryTake(std::size_t bytes)
{
    const std::lock_guard lock(mutex_);
    // An outstanding ticket is refused too, even when the bytes would fit, so that this call
    // cannot overtake a waiting thread.
    if (serving_ != nextTicket_ || !fits(bytes))
        return false;
    held_ += bytes;
    return true;
}

void FrameBudget::give(std::size_t bytes)
{
    {
        const std::lock_guard lock(mutex_);
        held_ -= bytes;
    }
    changed_.notify_all();
}

bool FrameBudget::anyoneWaits()
{
    const std::lock_guard lock(mutex_);
    return serving_ != nextTicket_;
}

} // namespace measure
