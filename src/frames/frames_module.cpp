// The frame measuring module: the frame readers and vfocus-measure's measuring behind plain
// entry points, loaded with dlopen by a program on its first frame (frames_loader.cpp).
#include "frames_entries.h"

#include "cli/progress_line.h"
#include "measure/frame.h"
#include "measure/frame_marks.h"
#include "measure/frame_run.h"
#include "measure/measure_error.h"
#include "measure/measurement.h"
#include "modules/loader.h"

#include <functional>
#include <type_traits>

namespace {

// What `work` gives, with a measure::Error's message alone, without the frame's name, which
// the program shows beside it.
template <typename Work> auto withoutFileName(Work &&work)
{
    try {
        return work();
    } catch (const measure::Error &error) {
        throw modules::Error(error.message());
    }
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool
vfocus_measure_frames(const std::vector<std::string> &files, measure::WidthKind kind,
                      const measure::PositionSources &positions, frames::MeasuredRun &measured,
                      std::string &error) noexcept
{
    // measure::Error among what it may throw: "FILE: what is wrong".
    return modules::withErrorText(error, [&] {
        const cli::ProgressLine progress;
        const measure::FrameRun run =
            measure::measureRun(files, kind, positions, std::cref(progress), {},
                                {{}, measure::profilesFor(kind, false)});
        for (const measure::FrameReading &frame : run.readings)
            measured.readings.push_back({frame.position, frame.width.value, frame.width.error, 0});
        measured.messages = run.messages;
    });
}

extern "C" __attribute__((visibility("default"))) bool
vfocus_measure_frame(const std::string &path, measure::WidthKind kind,
                     const measure::PositionSources &positions, frames::MeasuredFrame &measured,
                     std::string &error) noexcept
{
    return modules::withErrorText(error, [&] {
        const measure::FrameMeasurement frame = withoutFileName([&] {
            return measure::measureFrame(measure::readFrame(path),
                                         {{}, measure::profilesFor(kind, false)});
        });
        const measure::FrameWidthResult width = measure::frameWidth(frame, kind);
        if (!width.width)
            throw modules::Error(width.problem);
        // Only a run's frames take --positions, one a frame; the program tells how else to
        // give a position.
        measure::PositionSources named;
        named.fromName = positions.fromName;
        const measure::FramePosition position =
            measure::framePosition(named, 0, path, frame.header.position);

        measured.position = position.position;
        measured.positionNote =
            position.position ? position.warning.value_or("") : position.problem;
        measured.width = width.width->value;
        measured.error = width.width->error;
        measured.stars = width.width->stars;
        measured.marks = measure::frameMarks(frame.stars);
        measured.temperature = frame.header.temperature;
        measured.filter = frame.header.filter;
    });
}

extern "C" __attribute__((visibility("default"))) bool
vfocus_read_frame_pixels(const std::string &path, frames::FramePixels &pixels,
                         std::string &error) noexcept
{
    return modules::withErrorText(error, [&] {
        measure::Frame frame = withoutFileName([&] { return measure::readFrame(path); });
        pixels = {frame.width, frame.height, std::move(frame.pixels)};
    });
}

// Each entry point has the type its loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_measure_frames), frames::MeasureRunEntry>);
static_assert(std::is_same_v<decltype(vfocus_measure_frame), frames::MeasureFrameEntry>);
static_assert(std::is_same_v<decltype(vfocus_read_frame_pixels), frames::ReadPixelsEntry>);
