#pragma once

#include <cstddef>
#include <vector>

namespace measure {

class FrameBudget;

/// A worker's part of its run's FrameBudget, and the memory it keeps from one frame for the next.
/// It is the room of the thread that makes it for as long as it lives, and gives back what it
/// holds when it ends.
class PixelRoom {
public:
    explicit PixelRoom(FrameBudget &budget);
    ~PixelRoom();
    PixelRoom(const PixelRoom &) = delete;
    PixelRoom &operator=(const PixelRoom &) = delete;

    /// Holds the bytes of a frame of `pixels` pixels, waiting for them when what it holds is
    /// not enough.
    void makeRoom(std::size_t pixels);

    /// Keeps a measured frame's memory for the next frame of the thread.
    void keep(std::vector<float> pixels) { kept_ = std::move(pixels); }

    std::vector<float> takeKept() { return std::move(kept_); }

private:
    FrameBudget &budget_;
    std::size_t held_ = 0;
    std::vector<float> kept_;
    PixelRoom *outer_;
};

/// Waits for room for a frame of `pixels` pixels in this thread's PixelRoom; returns at once on
/// a thread that has none. The readers call it once a header's size is checked, before anything
/// is allocated for the frame.
void awaitRoomFor(std::size_t pixels);

/// Makes room for `count` pixels in `pixels`, keeping its memory, or else that which the thread's
/// PixelRoom keeps, when that is large enough. New memory of a frame's size is asked to be backed
/// by huge pages where the system has them: a huge page faults in once where pages of 4 kB fault
/// 512 times.
void reservePixels(std::vector<float> &pixels, std::size_t count);

} // namespace measure
