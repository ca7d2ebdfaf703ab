// Camera raw frames through LibRaw (its thread-safe build, libraw_r), measured on the colour
// filter's own values: no demosaicing, which would blend in interpolated pixels. A mosaic is
// measured as a FITS frame's is (colour_mosaic.h), at the sensor's scale.

#include "raw_reader.h"

#include "colour_mosaic.h"
#include "frame_checks.h"
#include "measure/measure_error.h"

#include <libraw/libraw.h>

#include <algorithm>
#include <cstddef>
#include <ctime>
#include <memory>
#include <string>

namespace measure {

namespace {

std::string librawMessage(int code)
{
    return libraw_strerror(code);
}

std::string utcText(std::time_t when)
{
    std::tm parts{};
    if (gmtime_r(&when, &parts) == nullptr)
        return {};
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

/// What LibRaw finds wrong with a file's data while it reads them, which it would otherwise
/// print to stderr itself, without the program's name: the first fault, and how many more.
struct DataFaults {
    std::string first;
    std::size_t more = 0;

    static void note(void *faults, const char * /*file*/, const int offset)
    {
        auto &self = *static_cast<DataFaults *>(faults);
        if (!self.first.empty()) {
            ++self.more;
            return;
        }
        self.first = offset < 0 ? "the file ends before its raw data do"
                                : "the raw data are damaged at byte " + std::to_string(offset);
    }

    /// "LibRaw: the raw data are damaged at byte 4096 (and in 2 more places)", or "" for none.
    std::string text() const
    {
        if (first.empty())
            return "";
        return "LibRaw: " + first +
               (more == 0 ? ""
                          : " (and in " + std::to_string(more) +
                                (more == 1 ? " more place)" : " more places)"));
    }
};

/// LibRaw's object for the raw file at `path`, its data unpacked, with the faults LibRaw found
/// in them in `faults`. Throws when LibRaw cannot read the file or its header claims more pixels
/// than the file can hold.
std::unique_ptr<LibRaw> openRaw(const std::string &path, double fileBytes, DataFaults &faults)
{
    // LibRaw's object is large (its tables are members): on the heap, not a worker's stack.
    auto raw = std::make_unique<LibRaw>();
    raw->set_dataerror_handler(&DataFaults::note, &faults);
    const int opened = raw->open_file(path.c_str());
    if (opened != LIBRAW_SUCCESS)
        throw Error(path, "is neither a FITS file (it does not begin with \"SIMPLE  =\") nor a "
                          "camera raw file that LibRaw reads" +
                              (opened == LIBRAW_FILE_UNSUPPORTED
                                   ? std::string()
                                   : " (LibRaw: " + librawMessage(opened) + ")"));
    const libraw_image_sizes_t &sizes = raw->imgdata.sizes;
    // Raw data compresses losslessly to about half; a header that claims far more pixels than
    // that is refused before LibRaw allocates them.
    checkFrameSize(path, sizes.raw_width, sizes.raw_height, 1.0 / 8, fileBytes, "the raw header");
    const int unpacked = raw->unpack();
    if (unpacked != LIBRAW_SUCCESS)
        throw Error(path, "cannot unpack the raw data: " + librawMessage(unpacked) +
                              (faults.first.empty() ? "" : " (" + faults.text() + ")"));
    return raw;
}

/// The camera's white level above its black: what a clipped pixel reads once the black is off.
float whiteLevel(const libraw_colordata_t &colour)
{
    return static_cast<float>(colour.maximum) - static_cast<float>(colour.black);
}

/// The sensor's values inside its margins, in whichever of LibRaw's three layouts the file has.
struct RawValues {
    const libraw_image_sizes_t &sizes;
    const libraw_rawdata_t &data;
    const libraw_colordata_t &colour;

    const unsigned short *at(int x, int y) const
    {
        const std::size_t row = static_cast<std::size_t>(y + sizes.top_margin);
        const std::size_t column = static_cast<std::size_t>(x + sizes.left_margin);
        if (data.raw_image != nullptr)
            return data.raw_image + row * (sizes.raw_pitch / 2) + column;
        if (data.color4_image != nullptr)
            return data.color4_image[row * (sizes.raw_pitch / 8) + column];
        return data.color3_image[row * (sizes.raw_pitch / 6) + column];
    }

    float black(int channel) const
    {
        return static_cast<float>(colour.black + colour.cblack[channel]);
    }
};

/// A colour filter's mosaic, its black levels taken off, as the luminance of its 2 × 2 windows.
/// A pixel at the camera's white level reads the frame's saturation, whatever its channel's
/// black, so that the window it is in does too.
void setLuminanceOfMosaic(LibRaw &raw, const RawValues &values, Frame &frame)
{
    frame.width = values.sizes.width;
    frame.height = values.sizes.height;
    frame.pixels.resize(static_cast<std::size_t>(frame.width) *
                        static_cast<std::size_t>(frame.height));
    const unsigned white = raw.imgdata.color.maximum;
    const float saturation = whiteLevel(raw.imgdata.color);
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
            const unsigned short value = *values.at(x, y);
            frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                         static_cast<std::size_t>(x)] =
                white > 0 && value >= white
                    ? saturation
                    : static_cast<float>(value) - values.black(raw.COLOR(y, x));
        }
    takeLuminanceOfMosaic(frame, white > 0 ? std::optional<float>(saturation) : std::nullopt);
}

/// A monochrome sensor, or a linear raw that has colour at every pixel: its green.
void setOneChannel(const RawValues &values, Frame &frame)
{
    const int width = values.sizes.width;
    const int height = values.sizes.height;
    frame.width = width;
    frame.height = height;
    frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const int channel = values.data.raw_image != nullptr ? 0 : 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                         static_cast<std::size_t>(x)] =
                static_cast<float>(values.at(x, y)[channel]) - values.black(channel);
    if (values.data.raw_image == nullptr)
        frame.notes.push_back("has colour at every pixel; its green is measured");
}

/// What the raw file says beside its pixels: their saturation, the exposure and its time.
void setExposure(const LibRaw &raw, Frame &frame)
{
    const libraw_colordata_t &colour = raw.imgdata.color;
    if (colour.maximum > 0) {
        frame.whiteLevel = whiteLevel(colour);
        frame.saturation = frame.whiteLevel;
        frame.saturationSource = SaturationSource::camera;
    }
    if (raw.imgdata.other.shutter > 0)
        frame.header.exposure = raw.imgdata.other.shutter;
    if (raw.imgdata.other.timestamp > 0)
        frame.header.time = utcText(raw.imgdata.other.timestamp);
}

} // namespace

Frame readRawFile(const std::string &path, double fileBytes)
{
    DataFaults faults;
    const std::unique_ptr<LibRaw> raw = openRaw(path, fileBytes, faults);
    const libraw_rawdata_t &data = raw->imgdata.rawdata;
    const RawValues values{raw->imgdata.sizes, data, raw->imgdata.color};
    Frame frame;
    frame.file = path;
    if (data.raw_image != nullptr && raw->imgdata.idata.filters != 0)
        setLuminanceOfMosaic(*raw, values, frame);
    else if (data.raw_image != nullptr || data.color4_image != nullptr ||
             data.color3_image != nullptr)
        setOneChannel(values, frame);
    else
        throw Error(path, "holds raw data of a kind that cannot be measured (floating point or "
                          "without pixel values)");
    if (frame.width < 1 || frame.height < 1)
        throw Error(path, "holds an empty image");
    setExposure(*raw, frame);
    if (!faults.first.empty())
        frame.notes.push_back(faults.text());
    return frame;
}

} // namespace measure
