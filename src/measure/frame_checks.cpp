/*
 * Stops a frame that cannot be used and mends one that nearly can. The size check works on claimed
 * dimensions alone, so it can run before there are pixels; the repair needs the filled frame and
 * changes it in place, leaving finite pixels as they were.
 */
#include "frame_checks.h"

#include "measure/measure_error.h"
#include "pixel_memory.h"

#include <algorithm>
#include <cmath>

namespace measure {

void checkFrameSize(const std::string &file, std::int64_t width, std::int64_t height,
                    double bytesPerPixel, double availableBytes, const std::string &what)
{
    if (width < 1 || height < 1)
        throw Error(file, what + " is empty: " + std::to_string(width) + " × " +
                              std::to_string(height) + " pixels");
    // Multiplied as doubles because two large sides overflow 64-bit integers: 2^32 × 2^32 is 2^64.
    const double pixels = static_cast<double>(width) * static_cast<double>(height);
    if (pixels > static_cast<double>(largestFramePixels))
        throw Error(file, what + " claims " + std::to_string(width) + " × " +
                              std::to_string(height) + " pixels, more than the " +
                              std::to_string(largestFramePixels) + " a frame may have");
    if (bytesPerPixel > 0 && pixels * bytesPerPixel > availableBytes)
        throw Error(file, "is truncated: " + what + " claims " + std::to_string(width) + " × " +
                              std::to_string(height) + " pixels, which the file's " +
                              std::to_string(static_cast<std::int64_t>(availableBytes)) +
                              " bytes of data cannot hold");
    // Last, so that an image refused above throws without asking for room.
    awaitRoomFor(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void replaceNonFinite(Frame &frame)
{
    std::size_t bad = 0;
    for (const float value : frame.pixels)
        if (!std::isfinite(value))
            ++bad;
    if (bad == 0)
        return;
    if (bad == frame.pixels.size())
        throw Error(frame.file, "no pixel holds a number (all are NaN or infinite)");
    // A sample is enough for the level that the blank pixels take.
    std::vector<float> sample;
    // Keeps the sample under 200000 values: 199999 pixels give a stride of 1 and are all looked
    // at, 1000000 give 10 and 100000 looks.
    const std::size_t stride = std::max<std::size_t>(1, frame.pixels.size() / 100000);
    for (std::size_t i = 0; i < frame.pixels.size(); i += stride)
        if (std::isfinite(frame.pixels[i]))
            sample.push_back(frame.pixels[i]);
    // The stride can land on bad pixels alone. At least one finite pixel exists by now, and the
    // first one found keeps the median below from reading an empty sample.
    if (sample.empty())
        for (const float value : frame.pixels)
            if (std::isfinite(value)) {
                sample.push_back(value);
                break;
            }
    // Only finite values get here, as a NaN would break the ordering this relies on. An even count
    // takes the upper middle value: of four, the third smallest.
    std::nth_element(sample.begin(),
                     sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2), sample.end());
    const float level = sample[sample.size() / 2];
    for (float &value : frame.pixels)
        if (!std::isfinite(value))
            value = level;
    frame.notes.push_back(std::to_string(bad) + " pixels hold no number (NaN or infinite) and " +
                          "are taken at the frame's median level");
}

} // namespace measure
