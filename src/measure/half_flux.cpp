// Sampling every pixel of a large circle costs subpixels² square roots a pixel, yet only the
// rings about the half-flux radius decide it. So the pixels' centres first place that radius
// to within a pixel or so; the pixels wholly inside the band of rings about it then count
// whole, those wholly outside not at all, and only the pixels that reach into the band, or
// across the circle's edge for the total, are sampled. Should the radius fall outside the band
// after all (light that is mostly noise), every pixel is sampled.

#include "half_flux.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace measure {

namespace {

// Half the band's width, in pixels: more than the centres' estimate can miss by.
constexpr double bandHalfWidth = 2;
// The rings of the centres' estimate.
constexpr double coarseStep = 0.25;

class Sampler {
public:
    Sampler(double radius, int subpixels)
        : radius_(radius), subpixels_(subpixels), sample_(1.0 / subpixels),
          weight_(sample_ * sample_), step_(std::max(radius / 1024, 0.02)),
          rings_(static_cast<std::size_t>(std::ceil(radius / step_)) + 1)
    {
    }

    double step() const { return step_; }
    std::size_t rings() const { return rings_; }

    /// Calls add(ring, light) for each sample of `pixel` inside the circle.
    template <class Add> void forEachSample(const OffsetPixel &pixel, Add add) const
    {
        const double light = pixel.value * weight_;
        for (int i = 0; i < subpixels_; ++i) {
            const double sy = pixel.dy + (i + 0.5) * sample_ - 0.5;
            for (int j = 0; j < subpixels_; ++j) {
                const double sx = pixel.dx + (j + 0.5) * sample_ - 0.5;
                const double r = std::sqrt(sx * sx + sy * sy);
                if (r < radius_)
                    add(static_cast<std::size_t>(r / step_), light);
            }
        }
    }

    /// forEachSample for every pixel. With one sample a pixel, each at its pixel's centre, the
    /// samples' distances and rings are taken first, in a loop whose square roots and divisions
    /// run two at a time, with the same values.
    template <class Add>
    void forEachPixelSample(const std::vector<OffsetPixel> &pixels, Add add) const
    {
        if (subpixels_ != 1) {
            for (const OffsetPixel &pixel : pixels)
                forEachSample(pixel, add);
            return;
        }
        // The thread's memory serves from star to star.
        thread_local std::vector<double> distances;
        // The rings' indices, taken at the circle's edge at most (beyond it none is used), are
        // under rings_: an int holds them.
        thread_local std::vector<int> ringOf;
        distances.resize(pixels.size());
        ringOf.resize(pixels.size());
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            const double sy = pixels[i].dy + 0.5 * sample_ - 0.5;
            const double sx = pixels[i].dx + 0.5 * sample_ - 0.5;
            distances[i] = std::sqrt(sx * sx + sy * sy);
            ringOf[i] = static_cast<int>(std::min(distances[i], radius_) / step_);
        }
        for (std::size_t i = 0; i < pixels.size(); ++i)
            if (distances[i] < radius_)
                add(static_cast<std::size_t>(ringOf[i]), pixels[i].value * weight_);
    }

private:
    double radius_;
    int subpixels_;
    double sample_;
    double weight_;
    double step_;
    std::size_t rings_;
};

/// The radius at which the light of `rings`, from ring `first` on and with `below` inside
/// them, first reaches `target`, spread evenly over each ring; 0 when it never does.
double crossing(const std::vector<double> &rings, std::size_t first, double below, double target,
                double step)
{
    double enclosed = below;
    for (std::size_t k = 0; k < rings.size(); ++k) {
        if (rings[k] > 0 && enclosed + rings[k] >= target)
            return step * (static_cast<double>(first + k) + (target - enclosed) / rings[k]);
        enclosed += rings[k];
    }
    return 0;
}

/// Every sample in its ring: their light and the radius holding half of it.
HalfFlux everySampled(const std::vector<OffsetPixel> &pixels, const Sampler &sampler)
{
    thread_local std::vector<double> rings;
    rings.assign(sampler.rings(), 0.0);
    sampler.forEachPixelSample(pixels,
                               [&](std::size_t ring, double light) { rings[ring] += light; });
    HalfFlux result;
    for (const double ring : rings)
        result.total += ring;
    if (result.total > 0)
        result.radius = crossing(rings, 0, 0, result.total / 2, sampler.step());
    return result;
}

} // namespace

void distancesOf(const std::vector<OffsetPixel> &pixels, std::vector<double> &distances)
{
    distances.resize(pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i)
        distances[i] = std::sqrt(pixels[i].dx * pixels[i].dx + pixels[i].dy * pixels[i].dy);
}

HalfFlux halfFluxOf(const std::vector<OffsetPixel> &pixels, double radius, int subpixels)
{
    // One sample a pixel needs no band: each pixel is placed in its ring at once.
    if (subpixels == 1)
        return everySampled(pixels, Sampler(radius, subpixels));
    // The thread's memory serves from star to star.
    thread_local std::vector<double> distances;
    distancesOf(pixels, distances);
    return halfFluxOf(pixels, distances, radius, subpixels);
}

HalfFlux halfFluxOf(const std::vector<OffsetPixel> &pixels, const std::vector<double> &distance,
                    double radius, int subpixels)
{
    const Sampler sampler(radius, subpixels);
    if (subpixels == 1)
        return everySampled(pixels, sampler);
    // The thread's memory serves from star to star.
    thread_local std::vector<double> coarse;
    thread_local std::vector<double> band;
    coarse.assign(static_cast<std::size_t>(radius / coarseStep) + 1, 0.0);
    HalfFlux result;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const OffsetPixel &pixel = pixels[i];
        if (distance[i] + sampleReach < radius)
            result.total += pixel.value;
        else
            sampler.forEachSample(pixel, [&](std::size_t, double light) { result.total += light; });
        if (distance[i] < radius)
            coarse[static_cast<std::size_t>(distance[i] / coarseStep)] += pixel.value;
    }
    if (!(result.total > 0))
        return result;

    double coarseTotal = 0;
    for (const double ring : coarse)
        coarseTotal += ring;
    const double estimate =
        coarseTotal > 0 ? crossing(coarse, 0, 0, coarseTotal / 2, coarseStep) : 0;
    const auto first =
        static_cast<std::size_t>(std::max(0.0, estimate - bandHalfWidth) / sampler.step());
    const std::size_t end =
        std::min(sampler.rings(),
                 static_cast<std::size_t>(std::ceil((estimate + bandHalfWidth) / sampler.step())));
    const double low = static_cast<double>(first) * sampler.step();
    const double high = static_cast<double>(end) * sampler.step();
    band.assign(end > first ? end - first : 0, 0.0);
    double below = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        if (distance[i] + sampleReach < low) {
            below += pixels[i].value;
        } else if (distance[i] - sampleReach < high) {
            sampler.forEachSample(pixels[i], [&](std::size_t ring, double light) {
                if (ring < first)
                    below += light;
                else if (ring < end)
                    band[ring - first] += light;
            });
        }
    }
    const double target = result.total / 2;
    result.radius = below < target ? crossing(band, first, below, target, sampler.step()) : 0;
    if (!(result.radius > 0))
        result.radius = everySampled(pixels, sampler).radius;
    return result;
}

} // namespace measure
