// readFrame on any bytes, through a file as the programs read one (a memfd, named by its
// /proc/self/fd path), then the frame measured: what it finds, a user's file can reach.
//
// Properties: reading either throws measure::Error naming the frame, or gives an image of the
// size it claims, within the largest frame, whose every pixel is a number; and measuring the
// frame gives a measurement of that frame, or throws measure::Error, and nothing else. The
// process locale stays the comma one throughout: CFITSIO takes the decimal point from the
// locale at its first number and keeps it, so switching locales between reads is not a case.

#include "fuzz_support.h"

#include "measure/frame.h"
#include "measure/measure_error.h"
#include "measure/measurement.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

using fuzzsupport::require;

namespace {

/// The one file every input is written to in turn, and its path.
class FrameFile {
public:
    FrameFile() : fd_(memfd_create("fuzzed.fits", MFD_CLOEXEC))
    {
        if (fd_ < 0)
            fuzzsupport::fail("a memfd can be made", std::strerror(errno));
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }

    const std::string &hold(const std::uint8_t *data, std::size_t size) const
    {
        if (ftruncate(fd_, 0) != 0)
            fuzzsupport::fail("the memfd can be emptied", std::strerror(errno));
        for (std::size_t done = 0; done < size;) {
            const ssize_t put = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (put <= 0)
                fuzzsupport::fail("the input can be written to the memfd", std::strerror(errno));
            done += static_cast<std::size_t>(put);
        }
        return path_;
    }

    const std::string &path() const { return path_; }

private:
    int fd_;
    std::string path_;
};

const FrameFile &frameFile()
{
    static const FrameFile file;
    return file;
}

std::optional<measure::Frame> readFrame(const std::uint8_t *data, std::size_t size)
{
    const std::string &frameName = frameFile().hold(data, size);
    try {
        return measure::readFrame(frameName);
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
    const std::string &frameName = frameFile().path();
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
    require(frame->file == frameFile().path(), "the frame is named as the caller named it",
            frame->file);

    measureRead(*frame);
    return 0;
}
