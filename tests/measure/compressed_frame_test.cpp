// Tile-compressed frames, decoded in the reader's decoder processes: each compression CFITSIO
// writes reads as CFITSIO decodes it in this process, a lossless one as the plain frame, and a
// decoder that ends takes only its own frame with it.

#include "fits_bytes.h"
#include "star_field.h"

#include "measure/frame.h"
#include "measure/measure_error.h"
#include "measure/measure_frames.h"
#include "measure/measurement.h"

#include <fitsio.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Writes one drawn star field to disk through CFITSIO under each of a table of compression
// settings, reads it back with measure::readFrame and compares the pixels with CFITSIO's own
// decoding of the same file. Lossless settings must also give back the drawn values and the
// measurements of an uncompressed FITS file of the same pixel type. The remaining tests watch the
// child processes that do the decoding, through /proc, to see how they are reused, replaced after
// a crash or a kill, and run several at once. Each test works in a directory named after the
// process id, made before it and removed after it.
struct Compression {
    const char *name;
    int type;
    int bitpix;
    std::vector<long> tile; // CFITSIO's default (rows) when empty
    // Unset leaves CFITSIO's own level, while 0 is a setting of its own that stores floats
    // unquantized.
    std::optional<float> quantize;
    bool lossless;
};

class CompressedFrames : public ::testing::Test {
protected:
    std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                                 ("vfocus-compressed-" + std::to_string(::getpid()));

    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string path(const std::string &name) const { return (dir_ / name).string(); }

    /// The star field written by CFITSIO as fpack writes it, in `how`.
    std::string writeCompressed(const std::string &name, const Compression &how) const
    {
        const std::string file = path(name);
        const std::vector<double> values = starField(5000);
        // CFITSIO does not create a file over an existing one, and a test may write the same name
        // once for each compression.
        std::filesystem::remove(file);
        fitsfile *fits = nullptr;
        // CFITSIO calls given a nonzero status do nothing and pass it on, so the calls below run
        // unchecked and the first error survives to the expectation at the end.
        int status = 0;
        if (fits_create_diskfile(&fits, file.c_str(), &status) != 0) {
            ADD_FAILURE() << "CFITSIO cannot create " << file << ": status " << status;
            return file;
        }
        // The compression settings have to come before the image is created, since the tiled
        // layout is fixed then.
        fits_set_compression_type(fits, how.type, &status);
        if (!how.tile.empty())
            fits_set_tile_dim(fits, static_cast<int>(how.tile.size()),
                              const_cast<long *>(how.tile.data()), &status);
        // Tests whether a level is present, not its value, so that a level of 0 is passed on too.
        if (how.quantize)
            fits_set_quantize_level(fits, *how.quantize, &status);
        // Scale 0 is the lossless form of HCOMPRESS; a larger scale would discard detail and break
        // the exact comparison.
        if (how.type == HCOMPRESS_1)
            fits_set_hcomp_scale(fits, 0, &status);
        long axes[2] = {200, 150};
        // A compressed image is stored in a binary table extension, so CFITSIO puts it in the
        // second HDU behind an empty primary one.
        fits_create_img(fits, how.bitpix, 2, axes, &status);
        // In the type of the image's pixels: CFITSIO compresses tiles only of their own type.
        const auto count = static_cast<LONGLONG>(values.size());
        if (how.bitpix == SHORT_IMG) {
            std::vector<short> pixels(values.begin(), values.end());
            fits_write_img(fits, TSHORT, 1, count, pixels.data(), &status);
        } else if (how.bitpix == LONG_IMG) {
            // LONG_IMG means 32-bit pixels, which is a C int here; a long has 64 bits on 64-bit
            // Linux.
            std::vector<int> pixels(values.begin(), values.end());
            fits_write_img(fits, TINT, 1, count, pixels.data(), &status);
        } else {
            std::vector<float> pixels(values.begin(), values.end());
            fits_write_img(fits, TFLOAT, 1, count, pixels.data(), &status);
        }
        double position = 1234;
        // Written while the image's HDU is current, so the position lands in the compressed
        // image's header and not in the primary one.
        fits_write_key(fits, TDOUBLE, "FOCUSPOS", &position, nullptr, &status);
        fits_close_file(fits, &status);
        EXPECT_EQ(status, 0) << how.name;
        return file;
    }

    std::string writePlain(const std::string &name, int bitpix) const
    {
        const std::string file = path(name);
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement, before its path is handed out.
        std::ofstream(file, std::ios::binary) << fitsbytes::image(
            bitpix, {200, 150}, starField(5000), {fitsbytes::card("FOCUSPOS", "1234")});
        return file;
    }
};

/// The pixels of the compressed image in `file` as CFITSIO decodes them in this process, which
/// is how the reader read them before it had decoders.
std::vector<float> decodedHere(const std::string &file)
{
    fitsfile *fits = nullptr;
    int status = 0;
    std::vector<float> pixels(200 * 150);
    // CFITSIO puts this value in undefined pixels. NaN equals nothing, itself included, so a blank
    // pixel would fail the comparison of pixels.
    float blank = std::numeric_limits<float>::quiet_NaN();
    int anyBlank = 0;
    fits_open_diskfile(&fits, file.c_str(), READONLY, &status);
    fits_movabs_hdu(fits, 2, nullptr, &status);
    fits_read_img(fits, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), &blank, pixels.data(),
                  &anyBlank, &status);
    fits_close_file(fits, &status);
    EXPECT_EQ(status, 0) << file;
    return pixels;
}

/// What measuring shows of a frame, to the last bit.
std::string measured(const measure::Frame &frame)
{
    const measure::FrameMeasurement measurement = measure::measureFrame(frame);
    std::ostringstream text;
    // Seventeen significant digits tell any two doubles apart, so equal text means equal values. A
    // missing value prints as -1.
    text.precision(17);
    text << measurement.accepted << " stars, HFR "
         << (measurement.hfr ? measurement.hfr->value : -1) << ", FWHM "
         << (measurement.fwhm ? measurement.fwhm->value : -1) << ", at "
         << frame.header.position.value_or(-1);
    return text.str();
}

// Returns an empty string when the file reads without error; an exception of another type passes
// through and fails the test.
std::string messageFor(const std::string &file)
{
    try {
        measure::readFrame(file);
        return "";
    } catch (const measure::Error &error) {
        return error.what();
    }
}

/// The processes this one has started and not yet reaped: its decoders.
std::vector<pid_t> decoderProcesses()
{
    std::vector<pid_t> processes;
    // Linux lists a child under the thread that started it, so the lists of all threads are
    // gathered. A child that has ended stays listed until it is reaped.
    for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream list(task.path() / "children");
        for (pid_t process = 0; list >> process;)
            processes.push_back(process);
    }
    return processes;
}

// Tests pick rows by index, so their order matters. Tiles need not divide the 200 × 150 frame: 64
// × 64 tiles leave a last column 8 wide and a last row 22 high.
const std::vector<Compression> compressions{
    {"RICE_1 in rows", RICE_1, SHORT_IMG, {}, std::nullopt, true},
    {"RICE_1 in 64 × 64 tiles", RICE_1, SHORT_IMG, {64, 64}, std::nullopt, true},
    {"RICE_1 in one tile larger than the frame", RICE_1, SHORT_IMG, {256, 256}, std::nullopt, true},
    {"RICE_1 of 32-bit integers", RICE_1, LONG_IMG, {}, std::nullopt, true},
    {"GZIP_1", GZIP_1, SHORT_IMG, {}, std::nullopt, true},
    {"GZIP_2", GZIP_2, SHORT_IMG, {}, std::nullopt, true},
    {"HCOMPRESS_1 at scale 0", HCOMPRESS_1, SHORT_IMG, {200, 16}, std::nullopt, true},
    {"PLIO_1", PLIO_1, SHORT_IMG, {}, std::nullopt, true},
    {"GZIP_2 of unquantized floats", GZIP_2, FLOAT_IMG, {}, 0.0f, true},
    {"RICE_1 of quantized floats", RICE_1, FLOAT_IMG, {50, 50}, 16.0f, false},
};

TEST_F(CompressedFrames, EachCompressionReadsAsCfitsioDecodesIt)
{
    const std::string plain16 = measured(measure::readFrame(writePlain("plain16.fits", 16)));
    const std::string plain32 = measured(measure::readFrame(writePlain("plain32.fits", 32)));
    const std::string plainFloat = measured(measure::readFrame(writePlain("plain-32.fits", -32)));
    const std::vector<double> field = starField(5000);
    // The integer rows can match these floats only while the star field holds whole numbers that
    // fit in 16 bits.
    const std::vector<float> stored(field.begin(), field.end());
    for (const Compression &how : compressions) {
        SCOPED_TRACE(how.name);
        const std::string file = writeCompressed("frame.fits.fz", how);
        const measure::Frame frame = measure::readFrame(file);
        ASSERT_EQ(frame.width, 200);
        ASSERT_EQ(frame.height, 150);
        // For the quantized row this is the only check of the pixels, as its values differ from
        // those drawn.
        EXPECT_EQ(frame.pixels, decodedHere(file));
        EXPECT_EQ(frame.header.position, 1234);
        if (how.lossless) {
            EXPECT_EQ(frame.pixels, stored);
            EXPECT_EQ(measured(frame), how.bitpix == SHORT_IMG  ? plain16
                                       : how.bitpix == LONG_IMG ? plain32
                                                                : plainFloat);
        }
    }
}

TEST_F(CompressedFrames, ADecoderThatEndsTakesOnlyItsFrame)
{
    const std::string crashing =
        std::string(VFOCUS_FRAME_SEEDS_DIR) + "/hcompress-stream-larger-than-its-tile";
    const std::string good = writeCompressed("good.fits.fz", compressions[1]);
    const std::vector<float> expected = decodedHere(good);
    // Alternating the two files shows that a good frame still decodes after each failure, and that
    // the failure is reported alike each time.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(messageFor(crashing),
                  crashing + ": is damaged: its compressed data cannot be decoded");
        EXPECT_EQ(measure::readFrame(good).pixels, expected);
    }
}

TEST_F(CompressedFrames, ADecoderIsKeptForTheNextFrameAndReplacedWhenItEnds)
{
    const std::string good = writeCompressed("good.fits.fz", compressions[3]);
    const std::vector<float> expected = decodedHere(good);
    EXPECT_EQ(measure::readFrame(good).pixels, expected);
    const std::vector<pid_t> started = decoderProcesses();
    // Holds only if no earlier test in this process has left more than one decoder running.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(measure::readFrame(good).pixels, expected);
    EXPECT_EQ(decoderProcesses(), started);

    // Ended while it waits for a frame (as the kernel's out-of-memory killer might end it):
    // the next frame is decoded by a new one, and is not taken for damaged.
    ASSERT_EQ(kill(started[0], SIGKILL), 0);
    siginfo_t ended{};
    // Waits until the process has really ended, since kill returns sooner. WNOWAIT leaves it
    // unreaped, so the reader can still collect its own child.
    ASSERT_EQ(waitid(P_PID, static_cast<id_t>(started[0]), &ended, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(measure::readFrame(good).pixels, expected);
    const std::vector<pid_t> now = decoderProcesses();
    // The killed process would still be listed if it were unreaped, so a count of one shows that
    // it was collected as well as replaced.
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], started[0]);
}

TEST_F(CompressedFrames, FramesAreDecodedSideBySide)
{
    std::vector<std::string> files;
    // Twelve files over ten compressions: files 10 and 11 use rows 0 and 1 again.
    for (std::size_t i = 0; i < 12; ++i)
        files.push_back(writeCompressed("frame" + std::to_string(i) + ".fits.fz",
                                        compressions[i % compressions.size()]));
    // Measuring with 1 gives the reference for measuring with 4. Results are matched by index, so
    // they must come back in the order of the files whichever finishes first.
    const std::vector<measure::FrameMeasurement> apart = measure::measureFrames(files, {}, 1);
    const std::vector<measure::FrameMeasurement> together = measure::measureFrames(files, {}, 4);
    ASSERT_EQ(together.size(), files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        ASSERT_TRUE(apart[i].fwhm && together[i].fwhm);
        EXPECT_EQ(together[i].fwhm->value, apart[i].fwhm->value);
        EXPECT_EQ(together[i].accepted, apart[i].accepted);
    }
}

} // namespace
