// Reading a tile-compressed frame of 4096 × 4096 16-bit pixels: measure::readFrame, which checks
// its keywords and tile table and has a decoder process decode it, beside CFITSIO decoding it in
// this process as the reader did before, for each method fpack offers for such a frame; and the
// same frame uncompressed. Wall time: the decoding is done in the other process.

#include "../ratio_reporter.h"

#include "measure/frame.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr long side = 4096;

/// A sky of 1000 with noise of 10 and a star every 128 pixels.
std::vector<short> sky()
{
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0, 10);
    std::vector<short> pixels(static_cast<std::size_t>(side * side));
    for (long y = 0; y < side; ++y)
        for (long x = 0; x < side; ++x) {
            const double dx = static_cast<double>(x % 128) - 64.3;
            const double dy = static_cast<double>(y % 128) - 63.6;
            const double star = 8000 * std::pow(1 + (dx * dx + dy * dy) / 9, -3);
            pixels[static_cast<std::size_t>(y * side + x)] =
                static_cast<short>(std::lround(1000 + noise(random) + star));
        }
    return pixels;
}

/// Writes the sky, compressed by `method` (or not, for 0), as `file`.
void write(const std::string &file, int method, const std::vector<short> &pixels)
{
    std::filesystem::remove(file);
    fitsfile *fits = nullptr;
    int status = 0;
    fits_create_diskfile(&fits, file.c_str(), &status);
    if (method != 0)
        fits_set_compression_type(fits, method, &status);
    if (method == HCOMPRESS_1)
        fits_set_hcomp_scale(fits, 0, &status);
    long axes[2] = {side, side};
    fits_create_img(fits, SHORT_IMG, 2, axes, &status);
    fits_write_img(fits, TSHORT, 1, static_cast<LONGLONG>(pixels.size()),
                   const_cast<short *>(pixels.data()), &status);
    fits_close_file(fits, &status);
    if (status != 0) {
        std::fprintf(stderr, "cannot write %s: CFITSIO status %d\n", file.c_str(), status);
        std::exit(1);
    }
}

void readFrame(benchmark::State &state, const std::string &file)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(measure::readFrame(file).pixels.data());
}

void decodeHere(benchmark::State &state, const std::string &file)
{
    std::vector<float> pixels(static_cast<std::size_t>(side * side));
    float blank = std::numeric_limits<float>::quiet_NaN();
    for (auto _ : state) {
        fitsfile *fits = nullptr;
        int status = 0;
        int anyBlank = 0;
        fits_open_diskfile(&fits, file.c_str(), READONLY, &status);
        fits_movabs_hdu(fits, 2, nullptr, &status);
        fits_read_img(fits, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), &blank, pixels.data(),
                      &anyBlank, &status);
        fits_close_file(fits, &status);
        if (status != 0)
            state.SkipWithError("CFITSIO cannot decode the frame");
        benchmark::DoNotOptimize(pixels.data());
    }
}

} // namespace

int main(int argc, char **argv)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("vfocus-compressed-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::vector<short> pixels = sky();
    const std::string plain = (dir / "plain.fits").string();
    write(plain, 0, pixels);
    benchmark::RegisterBenchmark("readFrame/uncompressed", readFrame, plain)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const auto &[name, method] : std::vector<std::pair<std::string, int>>{
             {"RICE_1", RICE_1}, {"GZIP_2", GZIP_2}, {"HCOMPRESS_1", HCOMPRESS_1}}) {
        const std::string file = (dir / (name + ".fits.fz")).string();
        write(file, method, pixels);
        const std::string ours = "readFrame/" + name;
        const std::string before = "CFITSIO here/" + name;
        benchmark::RegisterBenchmark(ours.c_str(), readFrame, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(before.c_str(), decodeHere, file)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        // The names the benchmarks report under, timed by the wall clock.
        pairs.emplace_back(ours + "/real_time", before + "/real_time");
    }

    // The first compressed frame also starts the decoder, which the frames after it reuse.
    const auto start = std::chrono::steady_clock::now();
    measure::readFrame((dir / "RICE_1.fits.fz").string());
    std::printf("first compressed frame, the decoder started for it: %.1f ms\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(pairs, bench::RatioReporter::Time::wall);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(dir);
}
