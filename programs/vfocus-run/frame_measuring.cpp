#include "vfocus_run/frame_measuring.h"

#include "frames/frames.h"
#include "modules/loader.h"
#include "run_window/run_window_error.h"

#include <utility>

namespace vfocus_run {

// The module is loaded on the first frame, on the worker that measures it; when it cannot be,
// each frame's row gives the loader's reason.
run_window::FrameReading measureFrameFile(const std::string &path)
{
    frames::MeasuredFrame measured;
    try {
        measured = frames::measureFrameWithModule(path, measure::WidthKind::hfr);
    } catch (const modules::Error &error) {
        throw run_window::Error(error.message());
    }
    run_window::FrameReading reading;
    reading.position = measured.position;
    reading.width = measured.width;
    reading.error = measured.error;
    reading.stars = measured.stars;
    reading.marks = std::move(measured.marks);
    return reading;
}

run_window::FramePixels readFramePixels(const std::string &path)
{
    try {
        frames::FramePixels pixels = frames::readFramePixelsWithModule(path);
        return {pixels.width, pixels.height, std::move(pixels.values)};
    } catch (const modules::Error &error) {
        throw run_window::Error(error.message());
    }
}

} // namespace vfocus_run
