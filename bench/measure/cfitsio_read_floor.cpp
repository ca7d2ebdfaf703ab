// The floor for measuring frames: each FITS file opened with CFITSIO and its image read into
// floats, one frame a thread at a time, with nothing else done.
//
//     vfocus-measure-cfitsio-floor [--threads N] FRAME...

#include <fitsio.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

/// Reads the image of `path` into `pixels`; false when CFITSIO cannot.
bool readImage(const char *path, std::vector<float> &pixels)
{
    fitsfile *file = nullptr;
    int status = 0;
    int dimensions = 0;
    long size[2] = {0, 0};
    fits_open_image(&file, path, READONLY, &status);
    fits_get_img_dim(file, &dimensions, &status);
    fits_get_img_size(file, 2, size, &status);
    const auto count = static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]);
    pixels.resize(count);
    float nothing = 0;
    int anyNull = 0;
    fits_read_img(file, TFLOAT, 1, static_cast<LONGLONG>(count), &nothing, pixels.data(), &anyNull,
                  &status);
    int closing = 0;
    fits_close_file(file, &closing);
    return status == 0 && dimensions == 2;
}

} // namespace

int main(int argc, char **argv)
{
    int first = 1;
    unsigned threads = 1;
    if (argc > 2 && std::strcmp(argv[1], "--threads") == 0) {
        threads = static_cast<unsigned>(std::max(1, std::atoi(argv[2])));
        first = 3;
    }
    std::vector<const char *> paths(argv + first, argv + argc);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::vector<double> checksums(threads, 0);
    const auto work = [&](unsigned t) {
        std::vector<float> pixels;
        for (std::size_t i = next++; i < paths.size(); i = next++) {
            if (!readImage(paths[i], pixels)) {
                failed = true;
                return;
            }
            checksums[t] += pixels[pixels.size() / 2];
        }
    };
    std::vector<std::thread> workers;
    for (unsigned t = 1; t < threads; ++t)
        workers.emplace_back(work, t);
    work(0);
    for (std::thread &worker : workers)
        worker.join();
    double checksum = 0;
    for (const double sum : checksums)
        checksum += sum;
    std::printf("%g\n", checksum);
    return failed ? 1 : 0;
}
