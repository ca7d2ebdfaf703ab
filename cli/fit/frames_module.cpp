// The frame measuring module: vfocus-measure's measuring of a run behind a plain entry point,
// loaded with dlopen by vfocus-fit when it is given frames.
#include "frame_measuring.h"
#include "frame_run.h"
#include "modules/program_module.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool
vfocus_measure_frames(const std::vector<std::string> &files, cli::WidthKind kind,
                      cli::MeasuredFrames &measured, std::string &error) noexcept
{
    // measure::Error among what it may throw: "FILE: what is wrong".
    return modules::withErrorText(error, [&] {
        const cli::FrameRun run = cli::measureRun(files, kind, {});
        for (const cli::FrameReading &frame : run.readings)
            measured.readings.push_back({frame.position, frame.width.value, frame.width.error, 0});
        measured.messages = run.messages;
    });
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_measure_frames), cli::MeasureFramesEntry>);
