// A frame without a SATURATE card still shows where it clips: the pixels of every clipped star
// are all at one value, a spike in the histogram's top, while unclipped stars' cores spread
// over many values and hot pixels lie alone above it.

#include "saturation_level.h"

#include <algorithm>
#include <cstddef>
#include <functional>

namespace measure {

namespace {

// A spike is far above the sky, and so is the range below it that it is compared with: in the
// sky's noise and a star's faint wings, on quantised data, values repeat anyway.
constexpr double spikeAboveSky = 40;
// The least pixels at a spike: a flat top of three pixels is already no star's profile.
constexpr std::size_t leastSpikePixels = 3;
constexpr std::size_t spikeRatio = 3;
constexpr std::size_t histogramBins = 4096;

struct ValueCount {
    float value = 0;
    std::size_t count = 0;
};

} // namespace

const char *saturationSourceName(SaturationSource source) noexcept
{
    switch (source) {
    case SaturationSource::option: return "option";
    case SaturationSource::header: return "header";
    case SaturationSource::camera: return "camera";
    case SaturationSource::data: return "data";
    case SaturationSource::range: return "range";
    }
    return "header";
}

std::optional<double> pileUpOf(const std::vector<float> &pixels, double sky, double rms)
{
    if (!(rms > 0))
        return std::nullopt;
    // The pixels of every range compared: from halfway between the sky and the lowest spike.
    const auto floor = static_cast<float>(sky + spikeAboveSky * rms / 2);
    const double lowest = sky + spikeAboveSky * rms;
    std::vector<float> bright;
    // Blocks of pixels all below the floor, nearly all of a frame, are passed over on their
    // largest, which the compiler takes in vector registers.
    constexpr std::size_t block = 16;
    const std::size_t whole = pixels.size() / block * block;
    for (std::size_t i = 0; i < whole; i += block) {
        float largest = pixels[i];
        for (std::size_t k = 1; k < block; ++k)
            largest = std::max(largest, pixels[i + k]);
        if (largest >= floor)
            for (std::size_t k = 0; k < block; ++k)
                if (pixels[i + k] >= floor)
                    bright.push_back(pixels[i + k]);
    }
    for (std::size_t i = whole; i < pixels.size(); ++i)
        if (pixels[i] >= floor)
            bright.push_back(pixels[i]);
    if (bright.empty())
        return std::nullopt;
    const double top = *std::max_element(bright.begin(), bright.end());
    if (!(top > lowest))
        return std::nullopt;
    // Sorting every bright pixel would cost more than the rest of finding this; a histogram of
    // narrow bins shows first where a spike may be, for no other value in its range is held by
    // more pixels than a bin there. Only those bins' values are then counted one by one.
    const double width = (top - floor) / (histogramBins - 1);
    const auto binOf = [&](double v) {
        return std::min(histogramBins - 1,
                        static_cast<std::size_t>(std::max(0.0, (v - floor) / width)));
    };
    std::vector<std::size_t> histogram(histogramBins, 0);
    for (const float v : bright)
        ++histogram[binOf(v)];
    std::optional<ValueCount> spike;
    for (std::size_t b = histogramBins; b-- > binOf(lowest);) {
        if (histogram[b] < leastSpikePixels || (spike && histogram[b] <= spike->count))
            continue;
        // The most pixels of any bin below it, down to halfway to the sky from the bin's foot.
        const std::size_t first = binOf((floor + static_cast<double>(b) * width + sky) / 2);
        std::size_t below = 0;
        for (std::size_t k = b; k-- > first && spikeRatio * below <= histogram[b];)
            below = std::max(below, histogram[k]);
        if (spikeRatio * below > histogram[b])
            continue;
        std::vector<float> values;
        for (const float v : bright)
            if (binOf(v) == b)
                values.push_back(v);
        std::sort(values.begin(), values.end(), std::greater<>());
        std::vector<ValueCount> runs;
        for (const float v : values) {
            if (runs.empty() || runs.back().value != v)
                runs.push_back({v, 0});
            ++runs.back().count;
        }
        // The bin's most held value, against the others of its bin below it and the bins below.
        const auto most =
            std::max_element(runs.begin(), runs.end(),
                             [](const auto &l, const auto &r) { return l.count < r.count; });
        std::size_t beside = below;
        for (auto run = most + 1; run != runs.end(); ++run)
            beside = std::max(beside, run->count);
        if (most->count >= leastSpikePixels && most->count >= spikeRatio * beside &&
            (!spike || most->count > spike->count))
            spike = *most;
    }
    if (!spike)
        return std::nullopt;
    return spike->value;
}

std::optional<SaturationLevel>
saturationLevel(const Frame &frame, const std::optional<double> &given, double sky, double rms)
{
    if (given)
        return SaturationLevel{*given, SaturationSource::option};
    if (frame.saturation && frame.saturationSource != SaturationSource::range)
        return SaturationLevel{*frame.saturation, frame.saturationSource};
    if (const std::optional<double> pileUp = pileUpOf(frame.pixels, sky, rms))
        return SaturationLevel{*pileUp, SaturationSource::data};
    if (frame.saturation)
        return SaturationLevel{*frame.saturation, SaturationSource::range};
    return std::nullopt;
}

} // namespace measure
