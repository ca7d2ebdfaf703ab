/*
 * Turns a frame file into what the run window takes: a reading for its table, or the raw pixels.
 * Both entry points load through the local readFrame, which rethrows measure's errors as
 * runwindow::Error with the message unchanged, so callers handle one error type. A reading needs a
 * focuser position and a width; lacking either, it ends in an error giving the reason.
 */
#include "run_shell/frame_measuring.h"

#include "frame_run.h"
#include "measure/error.h"
#include "measure/frame.h"
#include "measure/measurement.h"
#include "run_window/error.h"

namespace runshell {
namespace {

// The table names the frame beside the reason, so the reason does not name it again.
measure::Frame readFrame(const std::string &path)
{
    try {
        return measure::readFrame(path);
    } catch (const measure::Error &error) {
        throw runwindow::Error(error.message());
    }
}

} // namespace

runwindow::FrameReading measureFrameFile(const std::string &path)
{
    measure::FrameMeasurement measured;
    try {
        measured = measure::measureFrame(readFrame(path));
    } catch (const measure::Error &error) {
        throw runwindow::Error(error.message());
    }
    // Tested before the width, so a frame lacking both is reported for its missing position.
    if (!measured.header.position)
        throw runwindow::Error("no focuser position: the header has no FOCUSPOS or FOCPOS");
    const cli::FrameWidthResult width = cli::frameWidth(measured, cli::WidthKind::hfr);
    if (!width.width)
        throw runwindow::Error(width.problem);

    runwindow::FrameReading reading;
    reading.position = *measured.header.position;
    reading.width = width.width->value;
    reading.error = width.width->error;
    reading.stars = width.width->stars;
    reading.marks.reserve(measured.stars.size());
    // Rejected stars are kept too, with the last field false; only accepted ones carry true.
    for (const measure::Star &star : measured.stars)
        reading.marks.push_back(
            {star.x, star.y, star.radius, star.rejection == measure::Rejection::none});
    return reading;
}

runwindow::FramePixels readFramePixels(const std::string &path)
{
    measure::Frame frame = readFrame(path);
    return {frame.width, frame.height, std::move(frame.pixels)};
}

} // namespace runshell
