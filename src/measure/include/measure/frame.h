#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace measure {

/// What a frame's header tells of how it was taken; each figure only when the header gives it.
struct FrameHeader {
    /// The focuser position: FOCUSPOS, else FOCPOS.
    std::optional<double> position;
    /// The focuser's temperature: FOCUSTEM, else FOCTEMP.
    std::optional<double> temperature;
    /// Seconds: EXPTIME, else EXPOSURE (or the camera's shutter time).
    std::optional<double> exposure;
    std::optional<std::string> filter;
    /// DATE-OBS as written (or the camera's time stamp, in UTC, for a raw frame).
    std::optional<std::string> time;
};

/// Where a frame's saturation level comes from, in the order one is preferred to the next: the
/// user's, the header's SATURATE, the camera's white level, a pile-up of pixels at one high value
/// in the data, and the top of an integer image's range.
enum class SaturationSource { option, header, camera, data, range };

/// The source's name in reports ("option", "header", "camera", "data", "range").
const char *saturationSourceName(SaturationSource source) noexcept;

/// The value at and above which a pixel is saturated, and where it comes from.
struct SaturationLevel {
    double level = 0;
    SaturationSource source = SaturationSource::header;
};

/// One frame's pixels, as measured: a single plane of linear values, row by row.
struct Frame {
    /// The file, as named by the caller.
    std::string file;
    int width = 0;
    int height = 0;
    std::vector<float> pixels;
    /// The value at and above which a pixel is saturated, when the reader knows it.
    std::optional<double> saturation;
    SaturationSource saturationSource = SaturationSource::header;
    /// A raw frame's white level from its camera (LibRaw's maximum less its black level): the
    /// value its clipped pixels read. Nothing for a FITS frame.
    std::optional<double> whiteLevel;
    FrameHeader header;
    /// What the reader did that the user should know: a plane chosen, pixels replaced.
    std::vector<std::string> notes;

    float at(int x, int y) const noexcept
    {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

/// The largest frame read, in pixels: a header that claims more is refused before anything is
/// allocated for it.
inline constexpr std::size_t largestFramePixels = std::size_t{1} << 28;

/// Reads the frame in `path`, a FITS file (also fpack-compressed) or a camera raw file, told
/// apart by content. Throws measure::Error naming the file and what is wrong.
Frame readFrame(const std::string &path);

} // namespace measure
