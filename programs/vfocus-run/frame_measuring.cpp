/*
 * Carries a frame's measurements and pixels from the frame module's types into the run window's.
 * measureFrameFile and the function made by frameMeasurer share measureFrameWith, the first with
 * no positions from names. Both reading paths turn modules::Error into run_window::Error with the
 * same message; other exceptions pass through unchanged.
 */
#include "vfocus_run/frame_measuring.h"

#include "frames/frames.h"
#include "modules/loader.h"
#include "run_window/run_window_error.h"

#include <utility>

namespace vfocus_run {
namespace {

// The module is loaded on the first frame, on the worker that measures it; when it cannot be,
// each frame's row gives the loader's reason.
run_window::FrameReading measureFrameWith(const std::string &path,
                                          const measure::PositionSources &positions)
{
    frames::MeasuredFrame measured;
    try {
        measured = frames::measureFrameWithModule(path, measure::WidthKind::hfr, positions);
    } catch (const modules::Error &error) {
        throw run_window::Error(error.message());
    }
    run_window::FrameReading reading;
    // A missing position is given as 0, which could also be a real one, so hasPosition must be
    // asked before this value is used.
    reading.position = measured.position.value_or(0);
    reading.hasPosition = measured.position.has_value();
    reading.positionNote = QString::fromStdString(measured.positionNote);
    reading.width = measured.width;
    reading.error = measured.error;
    reading.stars = measured.stars;
    reading.marks = std::move(measured.marks);
    reading.temperature = measured.temperature;
    // A frame without a filter gives an empty text.
    reading.filter = QString::fromStdString(measured.filter.value_or(""));
    return reading;
}

} // namespace

run_window::FrameReading measureFrameFile(const std::string &path)
{
    return measureFrameWith(path, {});
}

run_window::FrameMeasurer frameMeasurer(measure::PositionSources positions)
{
    // The returned function owns its positions, so it can outlive the caller's.
    return [positions = std::move(positions)](const std::string &path) {
        return measureFrameWith(path, positions);
    };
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
