// readFitsFrame on any bytes, the same reader as a FITS file on disk, then the frame measured.
//
// Properties: reading either throws measure::Error naming the frame, or gives an image of the
// size it claims, within the largest frame, whose every pixel is a number; and measuring the
// frame gives a measurement of that frame, or throws measure::Error, and nothing else. The
// process locale stays the comma one throughout: CFITSIO takes the decimal point from the
// locale at its first number and keeps it, so switching locales between reads is not a case.

#include "fuzz_support.h"

#include "measure/error.h"
#include "measure/frame.h"
#include "measure/measurement.h"

#include <cmath>
#include <exception>
#include <optional>

using fuzzsupport::require;

namespace {

const std::string frameName = "fuzzed.fits";

std::optional<measure::Frame> readFrame(const std::uint8_t *data, std::size_t size)
{
    try {
        return measure::readFitsFrame(data, size, frameName);
    } catch (const measure::Error &error) {
        require(error.file() == frameName && !error.message().empty(),
                "a reading error names the frame and what is wrong", error.what());
        return std::nullopt;
    } catch (const std::exception &error) {
        fuzzsupport::fail("reading throws measure::Error and nothing else", error.what());
    }
}

void requireWidth(const std::optional<measure::FrameWidth> &width, const std::string &which)
{
    if (width)
        require(std::isfinite(width->value) && width->value > 0 && std::isfinite(width->error) &&
                    width->error >= 0 && width->stars > 0,
                "a frame's width is positive and finite, its error finite",
                which + " " + std::to_string(width->value) + " ± " + std::to_string(width->error));
}

void measureRead(const measure::Frame &frame)
{
    measure::FrameMeasurement measured;
    try {
        measured = measure::measureFrame(frame);
    } catch (const measure::Error &error) {
        require(error.file() == frameName, "a measuring error names the frame", error.what());
        return;
    } catch (const std::exception &error) {
        fuzzsupport::fail("measuring throws measure::Error and nothing else", error.what());
    }
    require(measured.width == frame.width && measured.height == frame.height &&
                measured.accepted <= measured.stars.size(),
            "the measurement is of the frame read", frameName);
    require(measured.accepted > 0 || (!measured.hfr && !measured.fwhm && measured.problem),
            "a frame without accepted stars has no width and says why", frameName);
    requireWidth(measured.hfr, "hfr");
    requireWidth(measured.fwhm, "fwhm");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<measure::Frame> frame = readFrame(data, size);
    if (!frame)
        return 0;

    const std::string shown = std::to_string(frame->width) + " × " + std::to_string(frame->height);
    require(frame->width > 0 && frame->height > 0 &&
                static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height) ==
                    frame->pixels.size() &&
                frame->pixels.size() <= measure::largestFramePixels,
            "a frame read has the size it claims", shown);
    for (const float pixel : frame->pixels)
        require(std::isfinite(pixel), "every pixel of a frame read is a number", shown);
    require(frame->file == frameName, "the frame is named as the caller named it", frame->file);

    measureRead(*frame);
    return 0;
}
