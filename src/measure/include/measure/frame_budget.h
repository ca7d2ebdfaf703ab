#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace measure {

/// The bytes that the frames of a run, measured at once, may take between them. Each worker takes
/// its frame's bytes before it reads the frame and gives them back once it is done with them.
class FrameBudget {
public:
    explicit FrameBudget(std::size_t bytes) : bytes_(bytes) {}

    /// Takes `bytes`, waiting in turn behind those who wait already until they fit beside what is
    /// held. When nothing is held they are taken whatever their size: a frame larger than the
    /// whole budget is measured alone, never waited for without end.
    void take(std::size_t bytes);

    /// Takes `bytes` when that needs no wait: nobody waits, and they fit beside what is held.
    bool tryTake(std::size_t bytes);

    void give(std::size_t bytes);

    /// Whether a worker waits to take bytes.
    bool anyoneWaits();

private:
    bool fits(std::size_t bytes) const
    {
        return held_ == 0 || (bytes <= bytes_ && held_ <= bytes_ - bytes);
    }

    const std::size_t bytes_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t held_ = 0;
    // The waiting are served in the order they came: a large frame is not passed by smaller
    // ones that keep fitting beside each other.
    std::uint64_t nextTicket_ = 0;
    std::uint64_t serving_ = 0;
};

} // namespace measure
