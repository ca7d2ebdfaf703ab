// One star at full resolution. Its measuring circle is first sized from the detection's extent,
// then from the half-flux radius measured in it: six half-flux radii hold all but a fraction of
// a percent of a Moffat star's light, and between 1.5 and 2.5 times the detected extent keeps
// a defocused ring, whose half-flux radius is most of its size, inside without taking in its
// neighbours.

#include "star_measure.h"

#include "half_flux.h"
#include "lanes.h"
#include "moffat_fit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <optional>
#include <span>

namespace measure {

namespace {

constexpr double smallestRadius = 6;
// A ring of sky whose median value one pixel in ten holds is quantised: on data of integers
// with a noise of 3 ADU or more, about one in eight or fewer holds any one value.
constexpr std::size_t quantisedShare = 10;

// Hot pixels and cosmic rays hold their light in a pixel or three each. A star's brightest half
// lies in about the disc of its half-flux radius, and in three quarters of that disc's pixels or
// more where it is undersampled (a FWHM of 1.5 pixels); trails and defocused rings spread it
// over ten pixels and more. Two specks a few pixels apart, taken as one object, have the half-flux
// radius of a star with their brightest half in one or two pixels: light whose brightest half
// lies in fewer than four pixels, and in fewer than half that disc, is specks.
constexpr std::size_t mostSpeckPixels = 4;
constexpr double speckShareOfDisc = 0.5;

/// Sub-pixel sampling for the aperture sums: 5 a side, as Source Extractor uses, where a pixel
/// is a good part of the star; fewer for large stars, whose many pixels average out what
/// sampling at their centres misses, and which would otherwise cost 25 samples a pixel.
int subpixelsFor(double hfr)
{
    return std::clamp(static_cast<int>(std::lround(10 / std::max(hfr, 1.0))), 2, 5);
}

/// The columns [begin, end) of frame row `row` that hold every pixel centre within `radius` of
/// (x, y), with a pixel to spare on each side, kept within [first, last). The loops below visit
/// only these and keep their own exact test, so they see the same pixels in the same order as
/// a scan of the whole square would, for a fraction of its cost.
struct Span {
    int begin = 0;
    int end = 0;
};

Span spanOf(double x, double y, double radius, int row, int first, int last)
{
    const double dy = row - y;
    const double left = radius * radius - dy * dy;
    if (left < 0)
        return {first, first};
    const double half = std::sqrt(left);
    const int begin = std::max(first, static_cast<int>(std::floor(x - half)) - 1);
    return {begin, std::max(begin, std::min(last, static_cast<int>(std::ceil(x + half)) + 2))};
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

    /// The span (see spanOf) of its row `row`, in its own columns.
    Span span(double x, double y, double radius, int row) const
    {
        const Span frame = spanOf(x, y, radius, y0 + row, x0, x0 + width);
        return {frame.begin - x0, frame.end - x0};
    }
};

/// Cuts into `cut`, whose memory the thread keeps from star to star: grown (and so zeroed) only
/// past the largest cutout yet, every value it uses written.
void cutOut(const Frame &frame, double x, double y, double radius, double sky, Cutout &cut)
{
    cut.x0 = std::max(0, static_cast<int>(std::floor(x - radius)) - 1);
    cut.y0 = std::max(0, static_cast<int>(std::floor(y - radius)) - 1);
    const int x1 = std::min(frame.width - 1, static_cast<int>(std::ceil(x + radius)) + 1);
    const int y1 = std::min(frame.height - 1, static_cast<int>(std::ceil(y + radius)) + 1);
    cut.width = x1 - cut.x0 + 1;
    cut.height = y1 - cut.y0 + 1;
    const std::size_t count =
        static_cast<std::size_t>(cut.width) * static_cast<std::size_t>(cut.height);
    if (cut.value.size() < count)
        cut.value.resize(count);
    const auto level = static_cast<float>(sky);
    for (int row = 0; row < cut.height; ++row) {
        const float *in = &frame.pixels[static_cast<std::size_t>(cut.y0 + row) *
                                            static_cast<std::size_t>(frame.width) +
                                        static_cast<std::size_t>(cut.x0)];
        float *out =
            &cut.value[static_cast<std::size_t>(row) * static_cast<std::size_t>(cut.width)];
        for (int column = 0; column < cut.width; ++column)
            out[column] = in[column] - level;
    }
}

/// The sky's level about a star: the median of the pixels in a ring just outside its measuring
/// circle, which neighbours and the star's own outer wings barely move. The sky map (mapped in
/// tiles much larger than a star) serves where too little of that ring is inside the frame.
double localSky(const Frame &frame, double x, double y, double radius, double mapped)
{
    const double inner = radius + 1;
    const double outer = radius + 6;
    const int firstRow = std::max(0, static_cast<int>(y - outer));
    const int lastRow = std::min(frame.height - 1, static_cast<int>(y + outer) + 1);
    // Every pixel visited is written where the next kept one goes, and counted only when it is
    // in the ring: no branch a pixel on the ring's edges. The thread's memory, as large as the
    // rows' spans, serves from star to star.
    thread_local std::vector<float> visited;
    const auto most = static_cast<std::size_t>(std::max(0, lastRow - firstRow + 1)) *
                      static_cast<std::size_t>(2 * outer + 6);
    if (visited.size() < most)
        visited.resize(most);
    std::size_t inRing = 0;
    const auto visit = [&](int row, int begin, int end) {
        for (int column = begin; column < end; ++column) {
            const double r2 = (column - x) * (column - x) + (row - y) * (row - y);
            visited[inRing] = frame.at(column, row);
            inRing += static_cast<std::size_t>((r2 >= inner * inner) & (r2 < outer * outer));
        }
    };
    for (int row = firstRow; row <= lastRow; ++row) {
        // Inside the inner circle less a pixel on each side, every pixel is too near the star.
        const Span whole = spanOf(x, y, outer, row, 0, frame.width);
        const Span hole = spanOf(x, y, inner, row, whole.begin, whole.end);
        const int holeBegin = std::min(whole.end, hole.begin + 3);
        const int holeEnd = std::max(holeBegin, hole.end - 3);
        visit(row, whole.begin, holeBegin);
        visit(row, holeEnd, whole.end);
    }
    const std::span<float> ring(visited.data(), inRing);
    if (ring.size() < 30)
        return mapped;
    const auto middle = ring.begin() + static_cast<std::ptrdiff_t>(ring.size() / 2);
    std::nth_element(ring.begin(), middle, ring.end());
    const float median = *middle;
    // On a camera that steps in about as many ADU as the sky's noise, the median is one of the
    // steps, up to half a step off the sky; a mean is not, and clipped at three deviations
    // about the median it leaves out the neighbours' light as the median does.
    const auto atMedian = static_cast<std::size_t>(std::count(ring.begin(), ring.end(), median));
    if (atMedian * quantisedShare < ring.size())
        return median;
    double centre = median;
    double deviation = std::numeric_limits<double>::infinity();
    for (int pass = 0; pass < 5; ++pass) {
        double sum = 0;
        double squares = 0;
        std::size_t kept = 0;
        for (const float v : ring)
            if (std::abs(v - centre) <= 3 * deviation) {
                sum += v;
                squares += static_cast<double>(v) * v;
                ++kept;
            }
        if (kept < 2)
            break;
        centre = sum / static_cast<double>(kept);
        deviation = std::sqrt(std::max(0.0, squares / static_cast<double>(kept) - centre * centre));
    }
    return centre;
}

bool leavesFrame(const Frame &frame, double x, double y, double radius)
{
    return x - radius < -0.5 || y - radius < -0.5 || x + radius > frame.width - 0.5 ||
           y + radius > frame.height - 0.5;
}

/// The centroid of the light above the sky within `radius` of (x, y), twice refined.
void centroid(const Cutout &cut, double &x, double &y, double radius)
{
    const Lanes limit = radius * radius - Lanes{};
    for (int pass = 0; pass < 3; ++pass) {
        // The light and its moment in x side by side, and its moment in y.
        Lanes sums{};
        Lanes sumsY{};
        for (int row = 0; row < cut.height; ++row) {
            const Span span = cut.span(x, y, radius, row);
            for (int column = span.begin; column < span.end; ++column) {
                const double px = cut.x0 + column;
                const double py = cut.y0 + row;
                const Lanes v = cut.at(column, row) - Lanes{};
                const Lanes distance = (px - x) * (px - x) + (py - y) * (py - y) - Lanes{};
                const LaneMask keep = ~((v <= Lanes{}) | (distance > limit));
                sums += kept(v * Lanes{1, px}, keep);
                sumsY += kept(v * Lanes{py, 0}, keep);
            }
        }
        const double sum = sums[0];
        if (!(sum > 0))
            return;
        x = sums[1] / sum;
        y = sumsY[0] / sum;
    }
}

/// Rows of a cutout side by side, a lane each, four a column: every row's sum adds its own
/// pixels in their order, while the rows' additions overlap instead of waiting on each other.
constexpr int vectors = 2;
constexpr int lanes = 2 * vectors;

/// The cutout's rows in groups of `lanes`, a group's values of one column side by side; the rows
/// past the last are zero.
void interleave(const Cutout &cut, std::vector<float> &groups)
{
    const auto width = static_cast<std::size_t>(cut.width);
    const std::size_t count = static_cast<std::size_t>((cut.height + lanes - 1) / lanes);
    groups.resize(count * width * lanes);
    for (std::size_t group = 0; group < count; ++group)
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const std::size_t row = group * lanes + lane;
            float *out = &groups[group * width * lanes + lane];
            if (row >= static_cast<std::size_t>(cut.height)) {
                for (std::size_t column = 0; column < width; ++column)
                    out[column * lanes] = 0;
                continue;
            }
            const float *in = &cut.value[row * width];
            for (std::size_t column = 0; column < width; ++column)
                out[column * lanes] = in[column];
        }
}

/// The windowed centroid (as SEP's winpos): the centroid of the light weighted by a Gaussian
/// of σ = 2·hfr / 2.35 about the last estimate, its step doubled as SEP's is (which lands on the
/// centre of a Gaussian star at once), iterated until it moves less than 2·10⁻⁴ px. The window
/// takes the star's core and leaves out what lies about it, which an unweighted centroid over
/// the detection counts in full: a glow, a neighbour's wing, the positive half of the noise. A
/// window that wanders off by more than the half-flux radius (a blend) keeps the estimate it
/// started from.
void windowedCentroid(const Cutout &cut, double &x, double &y, double hfr)
{
    const double sigma = 2 * hfr / 2.3548;
    const double reach = 4 * sigma;
    const double startX = x;
    const double startY = y;
    // The window is a product of a row's and a column's factors: two short tables of
    // exponentials an iteration, not one a pixel.
    // The thread's tables serve from star to star.
    thread_local std::vector<double> across;
    thread_local std::vector<double> down;
    thread_local std::vector<float> groups;
    across.resize(static_cast<std::size_t>(cut.width));
    down.resize(static_cast<std::size_t>(cut.height));
    interleave(cut, groups);
    const auto fill = [sigma](std::vector<double> &weights, int first, double centre) {
        for (std::size_t k = 0; k < weights.size(); ++k) {
            const double d = first + static_cast<double>(k) - centre;
            weights[k] = std::exp(-d * d / (2 * sigma * sigma));
        }
    };
    for (int iteration = 0; iteration < 16; ++iteration) {
        fill(across, cut.x0, x);
        fill(down, cut.y0, y);
        double sum = 0;
        double sumX = 0;
        double sumY = 0;
        for (int first = 0; first < cut.height; first += lanes) {
            // The group's columns are those of its rows' spans, and each lane keeps its row's by
            // the exact test alone, as the span holds every pixel the test keeps.
            Lanes dy[vectors] = {};
            Lanes dy2[vectors];
            int from = cut.width;
            int to = 0;
            for (int lane = 0; lane < lanes && first + lane < cut.height; ++lane) {
                const int row = first + lane;
                dy[lane / 2][lane % 2] = cut.y0 + row - y;
                const Span span = cut.span(x, y, reach, row);
                if (span.begin < span.end) {
                    from = std::min(from, span.begin);
                    to = std::max(to, span.end);
                }
            }
            // Rows past the last are never kept.
            for (int lane = cut.height - first; lane < lanes; ++lane)
                dy[lane / 2][lane % 2] = std::numeric_limits<double>::infinity();
            for (int v = 0; v < vectors; ++v)
                dy2[v] = dy[v] * dy[v];
            const Lanes reach2 = reach * reach - Lanes{};
            const float *group =
                &groups[static_cast<std::size_t>(first) * static_cast<std::size_t>(cut.width)];
            Lanes rowSum[vectors] = {};
            Lanes rowX[vectors] = {};
            for (int column = from; column < to; ++column) {
                const Lanes dx = (cut.x0 + column - x) - Lanes{};
                const Lanes dx2 = dx * dx;
                const Lanes weight = across[static_cast<std::size_t>(column)] - Lanes{};
                const float *values = group + static_cast<std::size_t>(column) * lanes;
                for (int v = 0; v < vectors; ++v) {
                    const LaneMask keep = ~(dx2 + dy2[v] > reach2);
                    LaneFloats pair;
                    std::memcpy(&pair, values + 2 * v, sizeof pair);
                    const Lanes weighted = __builtin_convertvector(pair, Lanes) * weight;
                    rowSum[v] += kept(weighted, keep);
                    rowX[v] += kept(weighted * dx, keep);
                }
            }
            for (int lane = 0; lane < lanes && first + lane < cut.height; ++lane) {
                const double rowWeight = down[static_cast<std::size_t>(first + lane)];
                const double rowTotal = rowSum[lane / 2][lane % 2];
                sum += rowWeight * rowTotal;
                sumX += rowWeight * rowX[lane / 2][lane % 2];
                sumY += rowWeight * rowTotal * dy[lane / 2][lane % 2];
            }
        }
        if (!(sum > 0))
            break;
        const double stepX = 2 * sumX / sum;
        const double stepY = 2 * sumY / sum;
        x += stepX;
        y += stepY;
        if (std::hypot(x - startX, y - startY) > std::max(hfr, 1.0)) {
            x = startX;
            y = startY;
            return;
        }
        if (stepX * stepX + stepY * stepY < 4e-8)
            return;
    }
}

/// The pixels whose centres are within `reach` of (x, y), in the cutout's order, into `pixels`.
void pixelsAbout(const Cutout &cut, double x, double y, double reach,
                 std::vector<OffsetPixel> &pixels)
{
    pixels.clear();
    for (int row = 0; row < cut.height; ++row) {
        const double dy = cut.y0 + row - y;
        const auto near = [&](int column) {
            const double dx = cut.x0 + column - x;
            return dx * dx + dy * dy <= reach * reach;
        };
        // The test keeps one run of a row's columns (each rounding step is monotonic in the
        // distance): its ends found, every column between them is kept.
        Span kept = cut.span(x, y, reach, row);
        while (kept.begin < kept.end && !near(kept.begin))
            ++kept.begin;
        while (kept.end > kept.begin && !near(kept.end - 1))
            --kept.end;
        const std::size_t start = pixels.size();
        pixels.resize(start + static_cast<std::size_t>(kept.end - kept.begin));
        OffsetPixel *out = pixels.data() + start;
        for (int column = kept.begin; column < kept.end; ++column)
            *out++ = {cut.x0 + column - x, dy, cut.at(column, row)};
    }
}

/// The light of the pixels within a star's measuring circle, gathered in one pass over them:
/// its second moments (ellipticityOf), its rings (isRing) and its brightest pixels (isSpecks).
/// Each sum adds its pixels in their order, as a pass of its own would.
struct Light {
    /// Of the pixels above the sky, their light and its second moments.
    double sum = 0;
    double xx = 0;
    double yy = 0;
    double xy = 0;
    /// Of every pixel in the circle, their light, and how many there are.
    double total = 0;
    std::size_t pixels = 0;
    /// The brightest values, brightest first; −∞ past `pixels`.
    std::array<double, mostSpeckPixels> brightest{};
    /// The light and pixels of the rings of one pixel about the centre, those inside the
    /// circle's edge.
    std::vector<double> ringSum;
    std::vector<int> ringCount;
};

/// Gathers into `light`, whose memory the thread keeps from star to star; `distances` are the
/// pixels' (distancesOf).
void gather(const std::vector<OffsetPixel> &pixels, const std::vector<double> &distances,
            double radius, Light &light)
{
    const auto rings = static_cast<std::size_t>(radius) + 1;
    light.ringSum.assign(rings, 0);
    light.ringCount.assign(rings, 0);
    light.brightest.fill(-std::numeric_limits<double>::infinity());
    // The light and its moment in xx side by side, and the moments in yy and xy.
    Lanes sums{};
    Lanes cross{};
    const Lanes limit = radius * radius - Lanes{};
    double total = 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        const OffsetPixel &pixel = pixels[i];
        const double v = pixel.value;
        const double r2 = pixel.dx * pixel.dx + pixel.dy * pixel.dy;
        if (r2 < radius * radius) {
            const auto ring = static_cast<std::size_t>(distances[i]);
            light.ringSum[ring] += v;
            ++light.ringCount[ring];
        }
        const Lanes value = v - Lanes{};
        const LaneMask above = ~((value <= Lanes{}) | (r2 - Lanes{} > limit));
        const Lanes moment = value * Lanes{pixel.dx, pixel.dy};
        sums += kept(Lanes{v, moment[0]} * Lanes{1, pixel.dx}, above);
        cross += kept(Lanes{moment[1], moment[0]} * (pixel.dy - Lanes{}), above);
        if (r2 > radius * radius)
            continue;
        total += v;
        ++count;
        if (v > light.brightest.back()) {
            std::size_t k = light.brightest.size() - 1;
            for (; k > 0 && v > light.brightest[k - 1]; --k)
                light.brightest[k] = light.brightest[k - 1];
            light.brightest[k] = v;
        }
    }
    light.sum = sums[0];
    light.xx = sums[1];
    light.yy = cross[0];
    light.xy = cross[1];
    light.total = total;
    light.pixels = count;
}

/// Averages of the light in rings of one pixel about the centre: a star whose brightest ring is
/// not its centre is a defocused ring (the shadow of a central obstruction).
bool isRing(const Light &light)
{
    const std::vector<double> &sum = light.ringSum;
    const std::vector<int> &count = light.ringCount;
    std::size_t brightest = 0;
    double brightestMean = -1e300;
    for (std::size_t ring = 0; ring < sum.size(); ++ring)
        if (count[ring] > 0 && sum[ring] / count[ring] > brightestMean) {
            brightest = ring;
            brightestMean = sum[ring] / count[ring];
        }
    const double centre = count[0] > 0 ? sum[0] / count[0] : 0;
    return brightest >= 2 && centre < 0.85 * brightestMean;
}

/// How many pixels, brightest first, hold half the light (the last counted in part), when
/// fewer than mostSpeckPixels do; nothing otherwise.
std::optional<double> pixelsHoldingHalf(const Light &light)
{
    const std::size_t brightest = std::min(light.brightest.size(), light.pixels);
    double held = 0;
    for (std::size_t k = 0; k < brightest && light.brightest[k] > 0; ++k) {
        const double value = light.brightest[k];
        if (held + value >= light.total / 2)
            return static_cast<double>(k) + (light.total / 2 - held) / value;
        held += value;
    }
    return std::nullopt;
}

/// Light that lies in a few sharp specks rather than in a star's profile (see mostSpeckPixels).
bool isSpecks(const Light &light, double hfr)
{
    const std::optional<double> half = pixelsHoldingHalf(light);
    return half && *half < speckShareOfDisc * std::numbers::pi * hfr * hfr;
}

/// 1 − b/a of the second moments of the light above the sky.
double ellipticityOf(const Light &light)
{
    if (!(light.sum > 0))
        return 0;
    const double xx = light.xx / light.sum;
    const double yy = light.yy / light.sum;
    const double xy = light.xy / light.sum;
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
    // The core and the wings settle the profile, and with the sky fixed the wings hold β: three
    // half-flux radii reach 1.9 FWHM, where a Moffat star of β 3 is down to 1 % of its peak.
    // Farther out the pixels are mostly noise and only cost time.
    const double fitRadius = std::min(star.radius, std::max(3 * star.hfr, 5.0));
    thread_local Cutout cut;
    cutOut(frame, star.x, star.y, fitRadius, star.sky, cut);
    // A large star is sampled on every second pixel from a radius of 24, every third from 36:
    // several hundred pixels settle five parameters, and the profile is the same at every pixel's
    // centre. Sampling smaller stars would move the widest stars' FWHM for little time saved.
    const int stride = std::clamp(static_cast<int>(fitRadius / 12), 1, 3);
    thread_local StarPixels pixels;
    pixels.x.clear();
    pixels.y.clear();
    pixels.value.clear();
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
    // The pixels about the centre of the last pass, which also give the shape and the rings.
    // The thread's memory for both serves from star to star.
    thread_local std::vector<OffsetPixel> about;
    thread_local std::vector<double> distances;
    thread_local Cutout cut;
    double flux = 0;
    for (int pass = 0; pass < 2; ++pass) {
        star.radius = radius;
        if (leavesFrame(frame, star.x, star.y, radius)) {
            star.rejection = Rejection::edge;
            return star;
        }
        sky = localSky(frame, star.x, star.y, radius, mapped);
        cutOut(frame, star.x, star.y, radius, sky, cut);
        // The first centre takes the detection's light; the second, a window of the star's
        // own size once its half-flux radius is known.
        if (pass == 0)
            centroid(cut, star.x, star.y, extent);
        else
            windowedCentroid(cut, star.x, star.y, star.hfr);
        // A first estimate needs no sub-pixel sampling. The last pass's distances also give
        // the rings.
        pixelsAbout(cut, star.x, star.y, radius + sampleReach, about);
        if (pass == 1)
            distancesOf(about, distances);
        const HalfFlux half = pass == 0
                                  ? halfFluxOf(about, radius, 1)
                                  : halfFluxOf(about, distances, radius, subpixelsFor(star.hfr));
        star.hfr = half.radius;
        flux = half.total;
        radius = std::max(std::clamp(6 * star.hfr, 1.5 * extent, 2.5 * extent), smallestRadius);
    }
    if (leavesFrame(frame, star.x, star.y, star.radius)) {
        star.rejection = Rejection::edge;
        return star;
    }

    // The brightest pixel of the detection, as read: at the saturation level, the star is
    // clipped.
    float highest = -std::numeric_limits<float>::infinity();
    for (int y = std::max(0, detection.ymin); y <= std::min(frame.height - 1, detection.ymax); ++y)
        for (int x = std::max(0, detection.xmin); x <= std::min(frame.width - 1, detection.xmax);
             ++x)
            highest = std::max(highest, frame.at(x, y));
    star.peak = highest - sky;
    const double area = std::numbers::pi * star.radius * star.radius;
    star.flux = flux;
    thread_local Light light;
    gather(about, distances, star.radius, light);
    star.ellipticity = ellipticityOf(light);
    star.ring = isRing(light);

    if (detections.saturation && highest >= detections.saturation->level) {
        star.rejection = Rejection::saturated;
        return star;
    }
    if (!(star.hfr > 0) || !(flux > minimumSignalToNoise * detections.rms * std::sqrt(area))) {
        star.rejection = Rejection::faint;
        return star;
    }
    star.sky = sky;
    if (isSpecks(light, star.hfr))
        star.rejection = Rejection::tiny;
    return star;
}

} // namespace measure
