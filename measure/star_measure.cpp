// One star at full resolution. Its measuring circle is first sized from the detection's extent,
// then from the half-flux radius measured in it: six half-flux radii hold all but a fraction of
// a percent of a Moffat star's light, and between 1.5 and 2.5 times the detected extent keeps
// a defocused ring, whose half-flux radius is most of its size, inside without taking in its
// neighbours.

#include "star_measure.h"

#include "moffat_fit.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace measure {

namespace {

constexpr double smallestRadius = 6;
/// Sub-pixel sampling for the aperture sums: 5 a side, as Source Extractor uses, where a pixel
/// is a good part of the star; fewer for large stars, whose many pixels average out what
/// sampling at their centres misses, and which would otherwise cost 25 samples a pixel.
int subpixelsFor(double hfr)
{
    return std::clamp(static_cast<int>(std::lround(10 / std::max(hfr, 1.0))), 2, 5);
}

/// The frame's pixels around a point, less the sky there.
struct Cutout {
    int x0 = 0;
    int y0 = 0;
    int width = 0;
    int height = 0;
    std::vector<float> value;

    float at(int x, int y) const
    {
        return value[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)];
    }
};

Cutout cutOut(const Frame &frame, double x, double y, double radius, double sky)
{
    Cutout cut;
    cut.x0 = std::max(0, static_cast<int>(std::floor(x - radius)) - 1);
    cut.y0 = std::max(0, static_cast<int>(std::floor(y - radius)) - 1);
    const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(x + radius)) + 1);
    const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(y + radius)) + 1);
    cut.width = x1 - cut.x0 + 1;
    cut.height = y1 - cut.y0 + 1;
    cut.value.resize(static_cast<std::size_t>(cut.width) * static_cast<std::size_t>(cut.height));
    const auto level = static_cast<float>(sky);
    for (int row = 0; row < cut.height; ++row)
        for (int column = 0; column < cut.width; ++column)
            cut.value[static_cast<std::size_t>(row) * static_cast<std::size_t>(cut.width) +
                      static_cast<std::size_t>(column)] =
                frame.at(cut.x0 + column, cut.y0 + row) - level;
    return cut;
}

/// The sky's level about a star: the median of the pixels in a ring just outside its measuring
/// circle, which neighbours and the star's own outer wings barely move. The sky map (mapped in
/// tiles much larger than a star) serves where too little of that ring is inside the frame.
double localSky(const Frame &frame, double x, double y, double radius, double mapped)
{
    const double inner = radius + 1;
    const double outer = radius + 6;
    std::vector<float> ring;
    for (int row = std::max(0, static_cast<int>(y - outer));
         row <= std::min(frame.height - 1, static_cast<int>(y + outer) + 1); ++row)
        for (int column = std::max(0, static_cast<int>(x - outer));
             column <= std::min(frame.width - 1, static_cast<int>(x + outer) + 1); ++column) {
            const double r2 = (column - x) * (column - x) + (row - y) * (row - y);
            if (r2 >= inner * inner && r2 < outer * outer)
                ring.push_back(frame.at(column, row));
        }
    if (ring.size() < 30)
        return mapped;
    const auto middle = ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2);
    std::nth_element(ring.begin(), middle, ring.end());
    return *middle;
}

bool leavesFrame(const Frame &frame, double x, double y, double radius)
{
    return x - radius < -0.5 || y - radius < -0.5 || x + radius > frame.width - 0.5 ||
           y + radius > frame.height - 0.5;
}

/// The centroid of the light above the sky within `radius` of (x, y), twice refined.
void centroid(const Cutout &cut, double &x, double &y, double radius)
{
    for (int pass = 0; pass < 3; ++pass) {
        double sum = 0;
        double sumX = 0;
        double sumY = 0;
        for (int row = 0; row < cut.height; ++row)
            for (int column = 0; column < cut.width; ++column) {
                const double px = cut.x0 + column;
                const double py = cut.y0 + row;
                const double v = cut.at(column, row);
                if (v <= 0 || (px - x) * (px - x) + (py - y) * (py - y) > radius * radius)
                    continue;
                sum += v;
                sumX += v * px;
                sumY += v * py;
            }
        if (!(sum > 0))
            return;
        x = sumX / sum;
        y = sumY / sum;
    }
}

/// The light within `radius` of (x, y) in thin rings, each pixel taken as subpixels² samples
/// at their centres: the enclosed flux at any radius, and the radius enclosing a fraction.
class RadialProfile {
public:
    RadialProfile(const Cutout &cut, double x, double y, double radius, int subpixels)
        : step_(std::max(radius / 1024, 0.02)),
          rings_(static_cast<std::size_t>(std::ceil(radius / step_)) + 1, 0.0)
    {
        const double sample = 1.0 / subpixels;
        const double weight = sample * sample;
        // A pixel's samples are all within half its diagonal of its centre.
        const double reach = radius + 0.7072;
        for (int row = 0; row < cut.height; ++row) {
            const double dy = cut.y0 + row - y;
            for (int column = 0; column < cut.width; ++column) {
                const double dx = cut.x0 + column - x;
                if (dx * dx + dy * dy > reach * reach)
                    continue;
                const double v = cut.at(column, row) * weight;
                for (int i = 0; i < subpixels; ++i) {
                    const double sy = dy + (i + 0.5) * sample - 0.5;
                    for (int j = 0; j < subpixels; ++j) {
                        const double sx = dx + (j + 0.5) * sample - 0.5;
                        const double r = std::sqrt(sx * sx + sy * sy);
                        if (r < radius)
                            rings_[static_cast<std::size_t>(r / step_)] += v;
                    }
                }
            }
        }
        for (const double ring : rings_)
            total_ += ring;
    }

    /// The flux inside the whole circle.
    double total() const { return total_; }

    /// The radius holding `fraction` of total(), the light taken as spread evenly over each
    /// ring; 0 when the circle holds no light.
    double radiusHolding(double fraction) const
    {
        if (!(total_ > 0))
            return 0;
        const double target = fraction * total_;
        double enclosed = 0;
        for (std::size_t k = 0; k < rings_.size(); ++k) {
            if (rings_[k] > 0 && enclosed + rings_[k] >= target)
                return step_ * (static_cast<double>(k) + (target - enclosed) / rings_[k]);
            enclosed += rings_[k];
        }
        return 0;
    }

private:
    double step_;
    std::vector<double> rings_;
    double total_ = 0;
};

/// Averages of the light in rings of one pixel about the centre: a star whose brightest ring is
/// not its centre is a defocused ring (the shadow of a central obstruction).
bool isRing(const Cutout &cut, double x, double y, double radius)
{
    const auto rings = static_cast<std::size_t>(radius) + 1;
    std::vector<double> sum(rings, 0);
    std::vector<int> count(rings, 0);
    for (int row = 0; row < cut.height; ++row)
        for (int column = 0; column < cut.width; ++column) {
            const double dx = cut.x0 + column - x;
            const double dy = cut.y0 + row - y;
            const double r2 = dx * dx + dy * dy;
            if (r2 >= radius * radius)
                continue;
            const double r = std::sqrt(r2);
            const auto ring = static_cast<std::size_t>(r);
            sum[ring] += cut.at(column, row);
            ++count[ring];
        }
    std::size_t brightest = 0;
    double brightestMean = -1e300;
    for (std::size_t ring = 0; ring < rings; ++ring)
        if (count[ring] > 0 && sum[ring] / count[ring] > brightestMean) {
            brightest = ring;
            brightestMean = sum[ring] / count[ring];
        }
    const double centre = count[0] > 0 ? sum[0] / count[0] : 0;
    return brightest >= 2 && centre < 0.85 * brightestMean;
}

/// 1 − b/a of the second moments of the light above the sky within `radius`.
double ellipticityOf(const Cutout &cut, double x, double y, double radius)
{
    double sum = 0;
    double xx = 0;
    double yy = 0;
    double xy = 0;
    for (int row = 0; row < cut.height; ++row)
        for (int column = 0; column < cut.width; ++column) {
            const double dx = cut.x0 + column - x;
            const double dy = cut.y0 + row - y;
            const double v = cut.at(column, row);
            if (v <= 0 || dx * dx + dy * dy > radius * radius)
                continue;
            sum += v;
            xx += v * dx * dx;
            yy += v * dy * dy;
            xy += v * dx * dy;
        }
    if (!(sum > 0))
        return 0;
    xx /= sum;
    yy /= sum;
    xy /= sum;
    const double mean = (xx + yy) / 2;
    const double spread = std::sqrt((xx - yy) * (xx - yy) / 4 + xy * xy);
    const double major = mean + spread;
    const double minor = std::max(0.0, mean - spread);
    return major > 0 ? 1 - std::sqrt(minor / major) : 0;
}

} // namespace

void fitProfile(const Frame &frame, Star &star)
{
    if (star.ring)
        return;
    // The core and the inner wings settle the profile; farther out the pixels are mostly noise
    // and only cost time.
    const double fitRadius = std::min(star.radius, std::max(2.5 * star.hfr, 4.0));
    const Cutout cut = cutOut(frame, star.x, star.y, fitRadius, star.sky);
    // A large star is sampled on every second or third pixel: a few hundred pixels settle
    // six parameters, and the profile is the same at every pixel's centre.
    const int stride = std::clamp(static_cast<int>(fitRadius / 8), 1, 3);
    StarPixels pixels;
    for (int row = 0; row < cut.height; row += stride)
        for (int column = 0; column < cut.width; column += stride) {
            const double px = cut.x0 + column;
            const double py = cut.y0 + row;
            if ((px - star.x) * (px - star.x) + (py - star.y) * (py - star.y) >
                fitRadius * fitRadius)
                continue;
            pixels.x.push_back(px);
            pixels.y.push_back(py);
            pixels.value.push_back(cut.at(column, row));
        }
    if (const auto profile = fitMoffat(pixels, star.x, star.y, star.peak, star.hfr)) {
        star.fwhm = profile->fwhm;
        star.beta = profile->beta;
    }
}

Star measureStar(const Frame &frame, const Detections &detections, const Detection &detection)
{
    Star star;
    star.x = detection.x;
    star.y = detection.y;
    const double extent = extentOf(detection);
    const double mapped = detections.skyAt(detection.x, detection.y);
    double sky = mapped;
    double radius = std::max(1.5 * extent, smallestRadius);
    Cutout cut;
    double flux = 0;
    for (int pass = 0; pass < 2; ++pass) {
        star.radius = radius;
        if (leavesFrame(frame, star.x, star.y, radius)) {
            star.rejection = Rejection::edge;
            return star;
        }
        sky = localSky(frame, star.x, star.y, radius, mapped);
        cut = cutOut(frame, star.x, star.y, radius, sky);
        centroid(cut, star.x, star.y, extent);
        // A first estimate needs no sub-pixel sampling.
        const RadialProfile profile(cut, star.x, star.y, radius,
                                    pass == 0 ? 1 : subpixelsFor(star.hfr));
        star.hfr = profile.radiusHolding(0.5);
        flux = profile.total();
        radius = std::max(std::clamp(6 * star.hfr, 1.5 * extent, 2.5 * extent), smallestRadius);
    }
    if (leavesFrame(frame, star.x, star.y, star.radius)) {
        star.rejection = Rejection::edge;
        return star;
    }

    // The brightest pixel of the detection, as read: at the saturation level, or a flat top at
    // the frame's highest value, the star is clipped.
    float highest = -std::numeric_limits<float>::infinity();
    int atHighest = 0;
    for (int y = std::max(0, detection.ymin); y <= std::min(frame.height - 1, detection.ymax); ++y)
        for (int x = std::max(0, detection.xmin); x <= std::min(frame.width - 1, detection.xmax);
             ++x) {
            const float v = frame.at(x, y);
            if (v > highest) {
                highest = v;
                atHighest = 1;
            } else if (v == highest) {
                ++atHighest;
            }
        }
    star.peak = highest - sky;
    const double area = std::numbers::pi * star.radius * star.radius;
    star.flux = flux;
    star.ellipticity = ellipticityOf(cut, star.x, star.y, star.radius);
    star.ring = isRing(cut, star.x, star.y, star.radius);

    if ((frame.saturation && highest >= *frame.saturation) ||
        (atHighest >= 3 && highest >= detections.highest)) {
        star.rejection = Rejection::saturated;
        return star;
    }
    if (!(star.hfr > 0) || !(flux > minimumSignalToNoise * detections.rms * std::sqrt(area))) {
        star.rejection = Rejection::faint;
        return star;
    }
    star.sky = sky;
    return star;
}

} // namespace measure
