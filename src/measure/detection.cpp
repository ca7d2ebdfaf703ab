// SEP (Source Extractor's algorithms as a library) maps the sky and finds the objects.
//
// Threads: since SEP 1.2 the library keeps its working state in thread-local storage and may
// be called from several threads at once on independent images (its changelog, and the .tbss
// section of libsep.so). Its two limits, the pixel stack and the number of sub-objects in
// deblending, are process-wide values that every sep_extract reads. configureDetection sets
// them before any worker starts; the pixel stack only grows after, while no extraction runs.

#include "detection.h"

#include "measure/measure_error.h"
#include "pixel_memory.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace measure {

namespace {

// The pixels of the objects open at once. SEP allocates the stack and links it up on every
// extraction, each of its pages new to a process that measures one frame, so it starts at what
// a field of stars needs (1,500 stars of a 12-megapixel frame need under 4,000 at every defocus)
// and grows where a frame needs more; no extraction has a result that depends on it.
constexpr std::size_t firstPixelStack = 32'768;
constexpr int subObjectLimit = 1024;
// SEP's status for a full pixel stack (its PIXSTACK_FULL, which sep.h does not give).
constexpr int pixelStackFull = 2;
// The sky is mapped in tiles of 128 frame pixels, larger than a ring of defocus.
constexpr int skyTile = 128;
// Deblending cuts an object at thresholds spaced evenly in log between the detection's and its
// peak. On a binned copy a star spans only a few pixels, and half as many thresholds split the
// same blends for less work.
constexpr int deblendThresholds = 32;
constexpr int binnedDeblendThresholds = 16;

std::string sepMessage(int status)
{
    char text[61] = {};
    sep_get_errmsg(status, text);
    return text;
}

struct CatalogFree {
    void operator()(sep_catalog *catalog) const noexcept { sep_catalog_free(catalog); }
};

sep_image imageOf(const float *pixels, int width, int height)
{
    sep_image image{};
    image.data = pixels;
    image.dtype = SEP_TFLOAT;
    image.w = width;
    image.h = height;
    image.noise_type = SEP_NOISE_NONE;
    return image;
}

/// The mean of each bin × bin block of the frame, row by row: each frame row is added into its
/// binned row, so the frame is read once, in order. The first row is stored, not added (0 + sum
/// is sum), so the image needs no zeroing.
template <int bin> void binInto(const Frame &frame, float *image, int width, int height)
{
    const auto frameWidth = static_cast<std::size_t>(frame.width);
    const float scale = 1.0f / static_cast<float>(bin * bin);
    for (int y = 0; y < height; ++y) {
        float *out = image + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int k = 0; k < bin; ++k) {
            const float *in =
                frame.pixels.data() + static_cast<std::size_t>(bin * y + k) * frameWidth;
            for (int x = 0; x < width; ++x) {
                float sum = 0;
                for (int j = 0; j < bin; ++j)
                    sum += in[static_cast<std::size_t>(bin * x + j)];
                out[x] = k == 0 ? sum : out[x] + sum;
            }
        }
        for (int x = 0; x < width; ++x)
            out[x] *= scale;
    }
}

} // namespace

namespace {

/// Held shared by every extraction, and alone while the pixel stack grows.
std::shared_mutex &pixelStackLock()
{
    static std::shared_mutex lock;
    return lock;
}

/// Held by a growth of the pixel stack from before it waits for the extractions running until
/// it is done, and by each extraction while it takes its share: glibc lets readers of a shared
/// mutex in while a writer waits, and workers that extract in turn would keep a growth waiting
/// for as long as frames are left.
std::mutex &pixelStackTurn()
{
    static std::mutex turn;
    return turn;
}

/// SEP's extraction of `image`, with a pixel stack grown until the objects open at once fit.
/// SEP starts each extraction afresh (even its generator of random numbers, which deblending
/// uses, from the same seed), so one that ran out of stack leaves nothing behind.
int extractWithRoom(const sep_image &image, int thresholds, sep_catalog **catalog)
{
    static const float kernel[9] = {1, 2, 1, 2, 4, 2, 1, 2, 1};
    // With a stack of a pixel more than the image, every pixel fits at once.
    const std::size_t most =
        static_cast<std::size_t>(image.w) * static_cast<std::size_t>(image.h) + 1;
    for (;;) {
        std::size_t used = 0;
        int status = 0;
        {
            std::unique_lock turn(pixelStackTurn());
            const std::shared_lock shared(pixelStackLock());
            turn.unlock();
            used = sep_get_extract_pixstack();
            status = sep_extract(&image, detectionThreshold, SEP_THRESH_REL, detectionMinimumArea,
                                 kernel, 3, 3, SEP_FILTER_CONV, thresholds, 0.005, 1, 1.0, catalog);
        }
        if (status != pixelStackFull || used >= most)
            return status;
        if (*catalog != nullptr) {
            sep_catalog_free(*catalog);
            *catalog = nullptr;
        }
        const std::lock_guard turn(pixelStackTurn());
        const std::unique_lock alone(pixelStackLock());
        // Another extraction may have grown it meanwhile.
        if (sep_get_extract_pixstack() == used)
            sep_set_extract_pixstack(std::min(2 * used, most));
    }
}

} // namespace

void configureDetection()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sep_set_extract_pixstack(firstPixelStack);
        sep_set_sub_object_limit(subObjectLimit);
    });
}

double extentOf(const Detection &detection)
{
    return std::max({detection.x - detection.xmin, detection.xmax - detection.x,
                     detection.y - detection.ymin, detection.ymax - detection.y, 1.0}) +
           1;
}

double Detections::skyAt(double x, double y) const
{
    const int column = std::clamp(static_cast<int>(std::lround(x / binning)), 0, sky->w - 1);
    const int row = std::clamp(static_cast<int>(std::lround(y / binning)), 0, sky->h - 1);
    return sep_bkg_pix(sky.get(), column, row);
}

namespace {

/// How many frame pixels a side the detection image's pixels span: more for larger frames, but
/// only as far as both of the frame's sides keep room for a star once binned, so that a long
/// narrow frame is never binned to nothing.
int binningFor(const Frame &frame)
{
    constexpr int smallestBinnedSide = 16;
    const auto pixels = static_cast<double>(frame.width) * frame.height;
    int bin = pixels >= 8e6 ? 4 : pixels >= 1e6 ? 2 : 1;
    while (bin > 1 && std::min(frame.width, frame.height) / bin < smallestBinnedSide)
        bin /= 2;
    return bin;
}

} // namespace

namespace {

/// The sky and the objects of `frame`, mapped and found on a copy binned `bin` × `bin`.
Detections detectBinned(const Frame &frame, int bin)
{
    Detections found;
    found.binning = bin;
    const int width = frame.width / bin;
    const int height = frame.height / bin;
    // The worker's binned copy of its last frame serves this one.
    ImageMemory image(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (bin == 1)
        std::copy(frame.pixels.begin(), frame.pixels.end(), image.data());
    else if (bin == 2)
        binInto<2>(frame, image.data(), width, height);
    else
        binInto<4>(frame, image.data(), width, height);

    sep_image sepImage = imageOf(image.data(), width, height);
    sep_bkg *sky = nullptr;
    const int tile = std::max(8, skyTile / bin);
    if (const int status = sep_background(&sepImage, std::min(tile, width), std::min(tile, height),
                                          3, 3, 0.0, &sky);
        status != 0)
        throw Error(frame.file, "cannot map the sky: " + sepMessage(status));
    found.sky.reset(sky);
    found.level = sep_bkg_global(sky);
    // Averaging bin × bin pixels of independent noise divides it by bin.
    found.rms = static_cast<double>(sep_bkg_globalrms(sky)) * bin;
    if (const int status = sep_bkg_subarray(sky, image.data(), SEP_TFLOAT); status != 0)
        throw Error(frame.file, "cannot subtract the sky: " + sepMessage(status));
    if (!(sep_bkg_globalrms(sky) > 0))
        return found; // a frame without noise has no sky to find stars above

    // The threshold is set by the noise of a frame pixel, not of a binned one: the same isophote
    // whatever the binning. At the binned copy's lower noise it would reach deep into the stars'
    // wings, where neighbours run together into large objects that are slow to deblend and
    // give measuring circles wider than the stars (and widths less true on the synthetic runs).
    sepImage.noiseval = found.rms;
    sepImage.noise_type = SEP_NOISE_STDDEV;
    sep_catalog *catalog = nullptr;
    if (const int status = extractWithRoom(
            sepImage, bin == 1 ? deblendThresholds : binnedDeblendThresholds, &catalog);
        status != 0) {
        if (catalog != nullptr)
            sep_catalog_free(catalog);
        throw Error(frame.file, "cannot detect the stars: " + sepMessage(status));
    }
    const std::unique_ptr<sep_catalog, CatalogFree> owned(catalog);
    found.list.reserve(static_cast<std::size_t>(catalog->nobj));
    const auto toFrame = [bin](double at) { return (at + 0.5) * bin - 0.5; };
    for (int i = 0; i < catalog->nobj; ++i) {
        Detection detection;
        detection.x = toFrame(catalog->x[i]);
        detection.y = toFrame(catalog->y[i]);
        detection.xmin = catalog->xmin[i] * bin;
        detection.xmax = catalog->xmax[i] * bin + bin - 1;
        detection.ymin = catalog->ymin[i] * bin;
        detection.ymax = catalog->ymax[i] * bin + bin - 1;
        detection.flux = static_cast<double>(catalog->flux[i]) * bin * bin;
        detection.deblended = (catalog->flag[i] & SEP_OBJ_MERGED) != 0;
        if (std::isfinite(detection.x) && std::isfinite(detection.y))
            found.list.push_back(detection);
    }
    return found;
}

/// A field of compact stars so crowded that binning ran them together: most detections are
/// split from a neighbour, and the typical one reaches less than five binned pixels from its
/// centre. A star of a few pixels' FWHM is under a binned pixel wide there, and deblending
/// cannot part stars closer than a few binned pixels; a defocused ring's arcs reach farther,
/// and where they do not, finding them again only costs time.
bool crowdedByBinning(const Detections &found)
{
    constexpr std::size_t fewestCrowded = 100;
    const std::vector<Detection> &list = found.list;
    const auto split = static_cast<std::size_t>(std::count_if(
        list.begin(), list.end(), [](const Detection &detection) { return detection.deblended; }));
    if (list.size() < fewestCrowded || 2 * split <= list.size())
        return false;
    std::vector<double> reaches;
    reaches.reserve(list.size());
    for (const Detection &detection : list)
        reaches.push_back(extentOf(detection));
    const auto middle = reaches.begin() + static_cast<std::ptrdiff_t>(reaches.size() / 2);
    std::nth_element(reaches.begin(), middle, reaches.end());
    return *middle < 5.0 * found.binning;
}

} // namespace

Detections detect(const Frame &frame)
{
    configureDetection();
    const int bin = binningFor(frame);
    Detections found = detectBinned(frame, bin);
    // A crowded field is found again on a copy of half the binning, which parts the stars
    // that a quarter of the pixels ran together.
    if (bin > 2 && crowdedByBinning(found))
        found = detectBinned(frame, bin / 2);
    return found;
}

} // namespace measure
