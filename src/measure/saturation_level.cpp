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
    for (const float v : pixels)
        if (v >= floor)
            bright.push_back(v);
    std::sort(bright.begin(), bright.end(), std::greater<>());
    std::vector<ValueCount> runs;
    for (const float v : bright) {
        if (runs.empty() || runs.back().value != v)
            runs.push_back({v, 0});
        ++runs.back().count;
    }
    std::optional<ValueCount> spike;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const ValueCount &run = runs[i];
        if (run.value < lowest)
            break;
        if (run.count < leastSpikePixels || (spike && run.count <= spike->count))
            continue;
        const double halfway = run.value - (run.value - sky) / 2;
        bool standsOut = true;
        for (std::size_t j = i + 1; j < runs.size() && runs[j].value >= halfway && standsOut; ++j)
            standsOut = run.count >= spikeRatio * runs[j].count;
        if (standsOut)
            spike = run;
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
