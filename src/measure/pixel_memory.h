#pragma once

#include <cstddef>
#include <memory>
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
    friend class ImageMemory;

    FrameBudget &budget_;
    std::size_t held_ = 0;
    std::vector<float> kept_;
    // The detection image's memory (ImageMemory), kept apart from the frame's.
    std::unique_ptr<float[]> image_;
    std::size_t imageCapacity_ = 0;
    PixelRoom *outer_;
};

/// Memory for `count` floats of a frame's detection image, never zero-filled (every one is
/// written before it is read): that which the thread's PixelRoom keeps from its last frame when
/// it is large enough, else new; given back to the room when done.
class ImageMemory {
public:
    explicit ImageMemory(std::size_t count);
    ~ImageMemory();
    ImageMemory(const ImageMemory &) = delete;
    ImageMemory &operator=(const ImageMemory &) = delete;

    float *data() { return data_.get(); }

private:
    std::unique_ptr<float[]> data_;
    std::size_t capacity_ = 0;
};

/// Keeps the memory that the frames' work frees (SEP's buffers, the stars' vectors) in the
/// process's heaps for the next frame, rather than giving it back to the kernel to be faulted
/// in and zeroed again: each frame's allocations are the same sizes as the last's. Takes effect
/// once, before the workers start.
void keepFreedMemory();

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
