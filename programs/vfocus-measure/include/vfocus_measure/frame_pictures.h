#pragma once

#include "measure/frame_run.h"
#include "measure/measure_frames.h"
#include "plot/frame_picture.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vfocus_measure {

/// The annotated pictures of a run's frames (--annotate DIR), one PNG a frame read, written while
/// the frames are measured. The measuring workers draw each frame's grey picture as soon as it
/// is measured, so no frame's pixels are kept; the calling thread writes them with the drawing
/// module, the only thread that draws with Qt. At most a few pictures wait to be written at
/// once, whatever the run's length.
class FramePictures {
public:
    /// Pictures of `frames` in `folder` (pictureFiles), which is made if it is missing. Throws
    /// plot::Error naming the folder when it is not a directory or cannot be made.
    FramePictures(const std::string &folder, const std::vector<std::string> &frames);
    FramePictures(const FramePictures &) = delete;
    FramePictures &operator=(const FramePictures &) = delete;

    /// "FRAME: its picture is PATH, ..." for each frame whose picture has a name other than its
    /// own, since an earlier frame's has that.
    const std::vector<std::string> &messages() const { return messages_; }

    /// Runs `measure` on a thread of its own, giving it what its workers are to call with each
    /// measured frame, and meanwhile writes the pictures on this thread; returns what `measure`
    /// returns, or throws what it throws, once every picture is written. After a picture that
    /// cannot be written no other is written, and the measuring goes on.
    measure::FrameRun
    whileMeasuring(const std::function<measure::FrameRun(const measure::Measured &)> &measure);

    /// Throws the plot::Error of the first picture that could not be written, if one could not.
    void checkWritten() const;

    /// Each frame's picture file once it is written, in the order of the frames; nothing for a
    /// frame whose picture was not.
    std::vector<std::optional<std::string>> writtenFiles() const;

private:
    struct Waiting {
        std::size_t frame = 0;
        plot::FramePicture picture;
    };
    void hand(std::size_t frame, const measure::Frame &pixels,
              const measure::FrameMeasurement &measurement);
    void writeUntilMeasured();

    std::vector<std::string> files_;
    std::vector<bool> written_;
    std::vector<std::string> messages_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable room_;
    std::deque<Waiting> waiting_;
    bool measured_ = false;
    std::exception_ptr failure_;
};

} // namespace vfocus_measure
