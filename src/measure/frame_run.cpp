/*
 * Turns measured frames into the readings of a focus run, each pairing a position with one width.
 * measureRun lets measureFrames finish all the files first, then walks the results in file order,
 * so readings and messages follow that order. A missing position ends the run with an exception,
 * while a missing width only adds a message.
 */
#include "measure/frame_run.h"

#include "measure/measure_error.h"
#include "measure/measure_frames.h"

#include <cmath>

namespace measure {

FrameWidthResult frameWidth(const FrameMeasurement &frame, WidthKind kind)
{
    // A frame's own problem goes first, since the text further down speaks of accepted stars.
    if (frame.problem)
        return {std::nullopt, *frame.problem};
    const std::optional<FrameWidth> &width = kind == WidthKind::hfr ? frame.hfr : frame.fwhm;
    if (!width)
        return {std::nullopt, "no FWHM can be measured: none of its " +
                                  std::to_string(frame.accepted) +
                                  " stars has a Moffat profile (defocused rings, or fits that do "
                                  "not converge); use --width hfr"};
    return {width, {}};
}

Profiles profilesFor(WidthKind kind, bool everyStarsWidths)
{
    // A FWHM needs the fits: under forRejectionOnly, frameWidth would find none for
    // WidthKind::fwhm.
    return kind == WidthKind::fwhm || everyStarsWidths ? Profiles::fitted
                                                       : Profiles::forRejectionOnly;
}

FrameRun measureRun(const std::vector<std::string> &files, WidthKind kind,
                    const PositionSources &positions, const Progress &progress,
                    const Measured &measured, const MeasureSettings &settings)
{
    FrameRun run;
    run.frames = measureFrames(files, progress, 0, measured, 0, settings);
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const FrameMeasurement &frame = run.frames[i];
        for (const std::string &note : frame.notes)
            run.messages.push_back(frame.file + ": " + note);
        const FramePosition position =
            framePosition(positions, i, frame.file, frame.header.position);
        // Checked before the width, so even a frame that would be left out must have a position.
        if (!position.position)
            throw Error(frame.file,
                        position.problem + (position.hint.empty() ? "" : "; " + position.hint));
        if (position.warning)
            run.messages.push_back(frame.file + ": " + *position.warning);
        const FrameWidthResult width = frameWidth(frame, kind);
        // The index refers to run.frames: if frame 1 of three is left out, the readings hold 0 and
        // 2.
        if (width.width)
            run.readings.push_back({i, *position.position, *width.width});
        else
            run.messages.push_back(frame.file + ": " + width.problem + "; left out");
    }
    return run;
}

} // namespace measure
