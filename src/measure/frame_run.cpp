#include "measure/frame_run.h"

#include "measure/measure_error.h"
#include "measure/measure_frames.h"

#include <charconv>
#include <cmath>

namespace measure {

std::optional<std::vector<double>> positionsFrom(const std::string &text)
{
    std::vector<double> positions;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        double value = 0;
        const char *first = text.data() + at;
        const char *last = text.data() + comma;
        const auto [stop, error] = std::from_chars(first, last, value);
        if (first == last || error != std::errc() || stop != last || !std::isfinite(value))
            return std::nullopt;
        positions.push_back(value);
        if (comma == text.size())
            return positions;
        at = comma + 1;
    }
}

FrameWidthResult frameWidth(const FrameMeasurement &frame, WidthKind kind)
{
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
    return kind == WidthKind::fwhm || everyStarsWidths ? Profiles::fitted
                                                       : Profiles::forRejectionOnly;
}

FrameRun measureRun(const std::vector<std::string> &files, WidthKind kind,
                    const std::optional<std::vector<double>> &positions, const Progress &progress,
                    const Measured &measured, const MeasureSettings &settings)
{
    FrameRun run;
    run.frames = measureFrames(files, progress, 0, measured, 0, settings);
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const FrameMeasurement &frame = run.frames[i];
        for (const std::string &note : frame.notes)
            run.messages.push_back(frame.file + ": " + note);
        std::optional<double> position =
            positions ? std::optional<double>((*positions)[i]) : frame.header.position;
        if (!position)
            throw Error(frame.file, "no focuser position: the header has no FOCUSPOS or FOCPOS; "
                                    "give every frame's position with --positions P1,P2,...");
        const FrameWidthResult width = frameWidth(frame, kind);
        if (width.width)
            run.readings.push_back({i, *position, *width.width});
        else
            run.messages.push_back(frame.file + ": " + width.problem + "; left out");
    }
    return run;
}

} // namespace measure
