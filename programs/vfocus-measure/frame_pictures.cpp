/*
 * Couples measuring to picture writing through a bounded queue. whileMeasuring starts the
 * measuring on a second thread, whose callback enters hand to draw and queue a picture, while
 * writeUntilMeasured empties the queue on the caller's thread. The mutex guards the queue, the
 * first failure and the flag that ends the writing. checkWritten and writtenFiles take no lock, so
 * they belong after whileMeasuring has returned.
 */
#include "vfocus_measure/frame_pictures.h"

#include "measure/frame_marks.h"
#include "plot/plot_error.h"
#include "plot/quoted.h"

#include <filesystem>
#include <system_error>
#include <thread>

namespace vfocus_measure {
namespace {

// Pictures drawn and waiting for the writer, besides those the workers are drawing: enough to
// keep it busy, few enough to stay a few megabytes.
constexpr std::size_t mostWaiting = 4;

void makeFolder(const std::string &folder)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(folder, error);
    if (std::filesystem::exists(status)) {
        if (!std::filesystem::is_directory(status))
            throw plot::Error("cannot write the pictures into " + plot::quotedForMessage(folder) +
                              ": it is not a directory");
        return;
    }
    // create_directories also returns false, without an error, when the directory is already
    // there, so only both together are a failure.
    if (!std::filesystem::create_directories(folder, error) && error)
        throw plot::Error("cannot make the directory " + plot::quotedForMessage(folder) +
                          " for the pictures: " + error.message());
}

} // namespace

FramePictures::FramePictures(const std::string &folder, const std::vector<std::string> &frames)
    : files_(measure::pictureFiles(frames, folder)), written_(frames.size(), false)
{
    makeFolder(folder);
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string own = measure::pictureFiles({frames[i]}, folder).front();
        if (files_[i] != own)
            messages_.push_back(frames[i] + ": its picture is " + files_[i] + ", as " + own +
                                " is an earlier frame's");
    }
}

void FramePictures::hand(std::size_t frame, const measure::Frame &pixels,
                         const measure::FrameMeasurement &measurement)
{
    {
        // Looked at before drawing, to spare that work once a write has failed; the lock is
        // released so that workers can draw side by side.
        const std::lock_guard lock(mutex_);
        if (failure_)
            return;
    }
    Waiting drawn{frame, measure::framePicture(pixels, measurement)};
    std::unique_lock lock(mutex_);
    // With four pictures queued the worker blocks here, which holds the measuring to the writer's
    // pace.
    room_.wait(lock, [this] { return waiting_.size() < mostWaiting || failure_; });
    if (failure_)
        return;
    waiting_.push_back(std::move(drawn));
    ready_.notify_one();
}

void FramePictures::writeUntilMeasured()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        ready_.wait(lock, [this] { return !waiting_.empty() || measured_; });
        // Empty after the wait means the measuring has ended; pictures still queued at that moment
        // are written first.
        if (waiting_.empty())
            return;
        const Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        room_.notify_one();
        // Written without the lock, so that workers can queue pictures meanwhile.
        lock.unlock();
        std::exception_ptr failure;
        try {
            plot::writeFramePictureWithModule(next.picture, files_[next.frame]);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        written_[next.frame] = !failure;
        if (failure && !failure_) {
            failure_ = failure;
            waiting_.clear();
            // Clearing the queue makes room for every blocked worker at once, so all are woken;
            // each then sees failure_ and drops its picture.
            room_.notify_all();
        }
    }
}

measure::FrameRun FramePictures::whileMeasuring(
    const std::function<measure::FrameRun(const measure::Measured &)> &measure)
{
    std::optional<measure::FrameRun> run;
    std::exception_ptr measuring;
    {
        const std::jthread measurer([&] {
            try {
                run = measure([this](std::size_t frame, const measure::Frame &pixels,
                                     const measure::FrameMeasurement &measurement) {
                    hand(frame, pixels, measurement);
                });
            } catch (...) {
                // An exception leaving the thread's function would terminate the program, and
                // without measured_ set below the writer would wait for ever.
                measuring = std::current_exception();
            }
            const std::lock_guard lock(mutex_);
            measured_ = true;
            ready_.notify_one();
        });
        writeUntilMeasured();
    }
    // The jthread was joined at the end of the block, so run and measuring are settled and need no
    // lock.
    if (measuring)
        std::rethrow_exception(measuring);
    return std::move(*run);
}

void FramePictures::checkWritten() const
{
    if (failure_)
        std::rethrow_exception(failure_);
}

std::vector<std::optional<std::string>> FramePictures::writtenFiles() const
{
    std::vector<std::optional<std::string>> files;
    for (std::size_t i = 0; i < files_.size(); ++i)
        files.push_back(written_[i] ? std::optional(files_[i]) : std::nullopt);
    return files;
}

} // namespace vfocus_measure
