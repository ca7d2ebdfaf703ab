/*
 * Turns frame files into readings of focuser position and width. measureRun has the files
 * measured, with progress shown on a terminal, then goes through the results in order and pairs
 * each position with the width that frameWidth picks; a frame without a width becomes a message
 * instead. positionsFrom parses a comma-separated list into the form measureRun takes in place of
 * the headers' positions.
 */
#include "frame_run.h"

#include "cli/terminal_text.h"
#include "measure/error.h"
#include "measure/measure_frames.h"

#include <unistd.h>

#include <charconv>
#include <cmath>
#include <iostream>

namespace cli {

namespace {

/// "Measuring frame 3 of 15: FILE" over itself on a terminal, erased at the end; nothing when
/// stderr is not a terminal.
class ProgressLine {
public:
    ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    ~ProgressLine()
    {
        if (shown_)
            std::cerr << "\r\x1b[K" << std::flush;
    }

    void show(std::size_t done, std::size_t total, const std::string &file) const
    {
        // Clearing the line first keeps the tail of a longer file name from showing behind a
        // shorter one.
        if (shown_)
            std::cerr << "\r\x1b[KMeasured " << done << " of " << total
                      << " frames: " << escapeControls(file) << std::flush;
    }

private:
    bool shown_;
};

} // namespace

// Takes the list whole or not at all: "1,2.5" gives 1 and 2.5, while an empty text, "1," and "1,
// 2" give nothing, as no piece may be empty or start with a space.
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
        // from_chars stops at the first character it cannot use, so "12x" leaves stop short of
        // last; it also accepts "inf" and "nan", which isfinite turns away.
        if (first == last || error != std::errc() || stop != last || !std::isfinite(value))
            return std::nullopt;
        positions.push_back(value);
        if (comma == text.size())
            return positions;
        at = comma + 1;
    }
}

FrameWidthResult frameWidth(const measure::FrameMeasurement &frame, WidthKind kind)
{
    if (frame.problem)
        return {std::nullopt, *frame.problem};
    const std::optional<measure::FrameWidth> &width =
        kind == WidthKind::hfr ? frame.hfr : frame.fwhm;
    if (!width)
        return {std::nullopt, "no FWHM can be measured: none of its " +
                                  std::to_string(frame.accepted) +
                                  " stars has a Moffat profile (defocused rings, or fits that do "
                                  "not converge); use --width hfr"};
    return {width, {}};
}

FrameRun measureRun(const std::vector<std::string> &files, WidthKind kind,
                    const std::optional<std::vector<double>> &positions,
                    const measure::Measured &measured)
{
    FrameRun run;
    {
        const ProgressLine progress;
        run.frames = measure::measureFrames(
            files,
            [&progress](std::size_t done, std::size_t total, const std::string &file) {
                progress.show(done, total, file);
            },
            0, measured);
    }
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const measure::FrameMeasurement &frame = run.frames[i];
        for (const std::string &note : frame.notes)
            run.messages.push_back(frame.file + ": " + note);
        // The index is not checked here, so a given list needs a position for every frame.
        std::optional<double> position =
            positions ? std::optional<double>((*positions)[i]) : frame.header.position;
        // Tested before the width, so even a frame that would be left out stops the run when it
        // has no position.
        if (!position)
            throw measure::Error(frame.file,
                                 "no focuser position: the header has no FOCUSPOS or FOCPOS; "
                                 "give every frame's position with --positions P1,P2,...");
        const FrameWidthResult width = frameWidth(frame, kind);
        // The index i ties a reading to its frame, since readings can be fewer: with the second of
        // three frames left out, they carry 0 and 2.
        if (width.width)
            run.readings.push_back({i, *position, *width.width});
        else
            run.messages.push_back(frame.file + ": " + width.problem + "; left out");
    }
    return run;
}

} // namespace cli
