// Frames from their bytes to what is read and measured, or to the message a user reads: every
// BITPIX with its scaling, pixels that hold no number, cubes, and every way a frame is unusable.

#include "fits_bytes.h"
#include "star_field.h"

#include "measure/frame.h"
#include "measure/measure_error.h"
#include "measure/measure_frames.h"
#include "measure/measurement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <random>
#include <string>

namespace {

using fitsbytes::card;

// Each test starts with an empty directory, writes its frames there as real files and reads them
// back by path, so opening and parsing are tested along with the measuring. The directory goes
// with everything in it when the test ends, whether it passed or not.
class Frames : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time out of each other's files.
    // Tests within one process share the path, one after another.
    std::filesystem::path dir_ =
        std::filesystem::temp_directory_path() / ("vfocus-frames-" + std::to_string(::getpid()));

    void SetUp() override { std::filesystem::create_directories(dir_); }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writing a name again replaces the earlier file. The stream is a temporary that closes at the
    // end of its statement, so all bytes are on disk before the path is returned; binary mode
    // keeps them unaltered.
    std::string write(const std::string &name, const std::string &bytes) const
    {
        const std::string path = (dir_ / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    /// The message reading and measuring `path` ends in, or "" when it measures a star.
    static std::string messageFor(const std::string &path)
    {
        // A frame can fail in two ways: by a thrown measure::Error, or by a measurement that comes
        // back with its `problem` set. Both end as the same kind of string here, while an
        // exception of another type escapes and fails the test.
        try {
            const measure::FrameMeasurement measured =
                measure::measureFrame(measure::readFrame(path));
            return measured.problem.value_or("");
        } catch (const measure::Error &error) {
            return error.what();
        }
    }
};

/// The bytes of the fuzzer's seed `name`.
std::string seed(const std::string &name)
{
    std::ifstream file(std::string(VFOCUS_FRAME_SEEDS_DIR) + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

/// `fits`, a compressed seed whose tile table starts at byte 5760, with tile `tile`'s
/// descriptor (count, offset) made `count` and `offset`.
std::string withDescriptor(std::string fits, std::size_t tile, std::uint32_t count,
                           std::uint32_t offset)
{
    std::size_t at = 5760 + 8 * (tile - 1);
    for (const std::uint32_t value : {count, offset})
        for (int shift = 24; shift >= 0; shift -= 8)
            fits[at++] = static_cast<char>(value >> shift & 0xff);
    return fits;
}

/// A 400 × 300 sky of 1000 with noise of 10 and 40 cosmic rays, each three lit pixels in
/// consecutive columns, each pixel on the ray's first row or as many rows down as it is columns
/// along: straight, diagonal and bent streaks.
std::vector<double> cosmicRays()
{
    std::mt19937 random(9);
    std::normal_distribution<double> noise(0, 10);
    std::vector<double> pixels(400 * 300);
    for (double &pixel : pixels)
        pixel = std::round(1000 + noise(random));
    std::uniform_int_distribution<int> column(10, 386);
    std::uniform_int_distribution<int> row(10, 286);
    std::uniform_real_distribution<double> light(3e3, 2e4);
    std::bernoulli_distribution down(0.5);
    for (int ray = 0; ray < 40; ++ray) {
        const int x = column(random);
        const int y = row(random);
        for (int k = 0; k < 3; ++k)
            pixels[static_cast<std::size_t>((y + (down(random) ? k : 0)) * 400 + x + k)] +=
                std::round(light(random));
    }
    return pixels;
}

/// A side × side sky of 1000 with noise of 10 and `count` Moffat stars (FWHM 2.7 px, β 3, half-flux
/// radius 1.7 px) strewn at random, of fluxes from 500 to 5000 evenly in log.
std::vector<double> crowdedField(int side, int count)
{
    std::mt19937 random(1);
    std::normal_distribution<double> noise(0, 10);
    std::vector<double> pixels(static_cast<std::size_t>(side) * static_cast<std::size_t>(side));
    for (double &pixel : pixels)
        pixel = 1000 + noise(random);
    std::uniform_real_distribution<double> at(0, side);
    std::uniform_real_distribution<double> logFlux(std::log(500.0), std::log(5000.0));
    const double alpha = 2.7 / (2 * std::sqrt(std::cbrt(2.0) - 1));
    for (int star = 0; star < count; ++star) {
        const double x = at(random);
        const double y = at(random);
        const double peak = std::exp(logFlux(random)) * 2 / (std::numbers::pi * alpha * alpha);
        for (int row = std::max(0, static_cast<int>(y) - 11);
             row <= std::min(side - 1, static_cast<int>(y) + 11); ++row)
            for (int column = std::max(0, static_cast<int>(x) - 11);
                 column <= std::min(side - 1, static_cast<int>(x) + 11); ++column) {
                const double base =
                    1 + ((column - x) * (column - x) + (row - y) * (row - y)) / (alpha * alpha);
                pixels[static_cast<std::size_t>(row * side + column)] +=
                    peak / (base * base * base);
            }
    }
    return pixels;
}

TEST_F(Frames, EveryBitpixIsReadWithItsScalingAndSaturation)
{
    struct Case {
        const char *name;
        int bitpix;
        std::vector<std::string> scaling;
        double value; // stored
        double read;  // as read
        std::optional<double> saturation;
    };
    // A pixel reads as stored · BSCALE + BZERO: −32000 + 32768 = 768, and 100 · 2.5 + 10 = 260. An
    // integer frame saturates at its type's largest value scaled likewise, 32767 + 32768 = 65535;
    // a floating-point frame has no such level unless SATURATE gives one.
    const std::vector<Case> cases{
        {"BITPIX 8", 8, {}, 200, 200, 255},
        {"BITPIX 16 unsigned by BZERO", 16, {card("BZERO", "32768")}, -32000, 768, 65535},
        {"BITPIX 16 scaled",
         16,
         {card("BSCALE", "2.5"), card("BZERO", "10")},
         100,
         260,
         32767 * 2.5 + 10},
        {"BITPIX 32", 32, {}, 70000, 70000, 2147483647.0},
        {"BITPIX -32", -32, {}, 1.5, 1.5, std::nullopt},
        {"BITPIX -64 with SATURATE", -64, {card("SATURATE", "50000")}, 0.25, 0.25, 50000},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> cards = row.scaling;
        cards.push_back(card("FOCUSPOS", "1234"));
        const std::string path =
            write("bitpix.fits",
                  fitsbytes::image(row.bitpix, {4, 3}, std::vector<double>(12, row.value), cards));
        const measure::Frame frame = measure::readFrame(path);
        EXPECT_EQ(frame.width, 4);
        EXPECT_EQ(frame.height, 3);
        // Index 11 is the last of the 4 × 3 pixels. The values are exact in binary, so they can be
        // compared without a tolerance.
        EXPECT_EQ(frame.pixels[11], row.read);
        EXPECT_EQ(frame.saturation, row.saturation);
        EXPECT_EQ(frame.header.position, 1234);
    }
}

// The focuser's position as other readers find it: the first of two cards, in the primary header
// of a file whose image is an extension; a logical is no position.
TEST_F(Frames, TheFocuserPositionIsTheFirstCardWhereverTheImageIs)
{
    const std::vector<double> pixels(12, 7);
    const measure::Frame twice = measure::readFrame(
        write("twice.fits", fitsbytes::image(16, {4, 3}, pixels,
                                             {card("FOCUSPOS", "100"), card("FOCUSPOS", "200")})));
    EXPECT_EQ(twice.header.position, 100);
    EXPECT_EQ(twice.notes, std::vector<std::string>{
                               "the header gives FOCUSPOS 2 times; the first, 100, is taken"});

    const std::string primary =
        fitsbytes::header({card("SIMPLE", "T"), card("BITPIX", "8"), card("NAXIS", "0"),
                           card("EXTEND", "T"), card("FOCUSPOS", "321"), card("FOCUSTEM", "-2.5")});
    const std::string extension =
        fitsbytes::header({card("XTENSION", "'IMAGE   '"), card("BITPIX", "16"), card("NAXIS", "2"),
                           card("NAXIS1", "4"), card("NAXIS2", "3"), card("PCOUNT", "0"),
                           card("GCOUNT", "1"), card("FOCUSTEM", "4.5")}) +
        fitsbytes::data(16, pixels);
    const measure::Frame inExtension =
        measure::readFrame(write("extension.fits", primary + extension));
    EXPECT_EQ(inExtension.width, 4);
    EXPECT_EQ(inExtension.header.position, 321);
    EXPECT_EQ(inExtension.header.temperature, 4.5); // the image's own card comes first
    EXPECT_TRUE(inExtension.notes.empty());

    const std::string logical =
        write("logical.fits", fitsbytes::image(16, {4, 3}, pixels, {card("FOCUSPOS", "T")}));
    EXPECT_EQ(messageFor(logical), logical + ": the header's FOCUSPOS = T is not a number");
}

TEST_F(Frames, PixelsWithoutANumberTakeTheMedianAndACubeItsFirstPlane)
{
    // Eleven pixels of 5 remain around the hole, so the median that fills it is 5 too.
    std::vector<double> values(12, 5);
    values[3] = std::nan("");
    const measure::Frame holes =
        measure::readFrame(write("nan.fits", fitsbytes::image(-32, {4, 3}, values)));
    EXPECT_EQ(holes.pixels[3], 5);
    EXPECT_EQ(holes.notes, std::vector<std::string>{"1 pixels hold no number (NaN or infinite) "
                                                    "and are taken at the frame's median level"});

    // The first 12 values are plane one, the last 12 plane two; a 9 or a 13th pixel in the result
    // would mean the second plane leaked in.
    std::vector<double> planes(24, 1);
    std::fill(planes.begin() + 12, planes.end(), 9);
    const measure::Frame cube =
        measure::readFrame(write("cube.fits", fitsbytes::image(16, {4, 3, 2}, planes)));
    EXPECT_EQ(cube.pixels, std::vector<float>(12, 1));
    EXPECT_EQ(cube.notes, std::vector<std::string>{"holds 2 planes (a colour cube); the first is "
                                                   "measured"});
}

TEST_F(Frames, StarsAreFoundAndMeasuredOrTheFrameSaysWhyNot)
{
    const auto measured = measure::measureFrame(measure::readFrame(
        write("stars.fits", fitsbytes::image(-32, {200, 150}, starField(5000)))));
    // An assertion that ends the test, because hfr and fwhm are dereferenced below.
    ASSERT_EQ(measured.accepted, 3u);
    // (1 + r²/9)^-3 has α = 3, β = 3: HFR = 3·√(√2 − 1), FWHM = 6·√(2^⅓ − 1).
    EXPECT_NEAR(measured.hfr->value, 3 * std::sqrt(std::sqrt(2.0) - 1), 0.05);
    EXPECT_NEAR(measured.fwhm->value, 6 * std::sqrt(std::cbrt(2.0) - 1), 0.05);
    EXPECT_NEAR(measured.background, 1000, 2);
    EXPECT_NEAR(measured.backgroundRms, 10, 1);

    EXPECT_EQ(messageFor(write("blank.fits", fitsbytes::image(-32, {200, 150}, starField(0)))),
              "no star can be measured: nothing stands out of the sky (detection at 2 times its "
              "noise)");
    // 1000 + 40000·(1 + r²/9)^-3 passes 20000 within about 1.6 px of a centre, so each star has a
    // flat top at exactly the SATURATE level.
    EXPECT_EQ(
        messageFor(write("clipped.fits", fitsbytes::image(16, {200, 150}, starField(40000, 20000),
                                                          {card("SATURATE", "20000")}))),
        "no star can be measured: of 3 detections, 3 saturated");
}

// Frames whose objects are not stars have no width: each says why.
TEST_F(Frames, AFrameWithoutStarsHasNoWidth)
{
    struct Case {
        const char *name;
        std::vector<double> pixels;
        std::vector<long> axes;
        std::string message;
    };
    const std::vector<Case> cases{
        {"cosmic rays of three pixels",
         cosmicRays(),
         {400, 300},
         "no star can be measured: of 40 detections, 40 too small"},
        {"20000 faint stars on 600 × 600",
         crowdedField(600, 20000),
         {600, 600},
         "no star can be measured: the field is too crowded: of 1277 detections, 34 at the edge, "
         "1007 blended, 14 too small, 222 too faint"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(messageFor(write("field.fits", fitsbytes::image(-32, row.axes, row.pixels))),
                  row.message);
    }
}

// Nearly all its detections are blended, yet the few stars that stand alone are stars.
TEST_F(Frames, ACrowdedFieldOfLoneStarsIsMeasured)
{
    const auto measured = measure::measureFrame(measure::readFrame(
        write("crowded.fits", fitsbytes::image(-32, {800, 800}, crowdedField(800, 5000)))));
    ASSERT_TRUE(measured.hfr);
    EXPECT_GT(measured.accepted, 10u);
    EXPECT_NEAR(measured.hfr->value, 1.7, 0.1);
}

TEST_F(Frames, EachUnusableFrameIsNamedWithWhatIsWrong)
{
    const std::string good = fitsbytes::image(16, {100, 100}, std::vector<double>(10000, 1));
    // Tile-compressed frames of 24 × 24 pixels in rows of 24, in a table of 24 rows of 8 bytes
    // and a heap of 454 bytes; the compression keywords are in the extension's header.
    const std::string rice = seed("rice");
    const std::string hcompress = seed("hcompress");
    constexpr std::size_t extension = 2880;
    const auto withKey = [](const std::string &fits, const std::string &key,
                            const std::string &value) {
        return fitsbytes::withCard(fits, key, value, extension);
    };
    struct Case {
        const char *name;
        std::string bytes;
        std::string message; // after "PATH: "
    };
    const std::vector<Case> cases{
        {"truncated", good.substr(0, 2880 * 3),
         "is truncated: the header claims 100 × 100 pixels, which the file's 5760 bytes of data "
         "cannot hold"},
        {"a size that lies", fitsbytes::image(16, {1000000, 1000000}, {}),
         "the header claims 1000000 × 1000000 pixels, more than the 268435456 a frame may have"},
        // largestFramePixels is 16384 × 16384: such a header passes, one row more does not.
        {"one row past the largest frame", fitsbytes::image(16, {16384, 16385}, {}),
         "the header claims 16384 × 16385 pixels, more than the 268435456 a frame may have"},
        {"the largest frame, without its data", fitsbytes::image(16, {16384, 16384}, {}),
         "is truncated: the header claims 16384 × 16384 pixels, which the file's 0 bytes of data "
         "cannot hold"},
        {"an empty axis", fitsbytes::image(16, {0, 10}, {}), "the header is empty: 0 × 10 pixels"},
        {"a one-dimensional image", fitsbytes::image(16, {10}, std::vector<double>(10, 1)),
         "holds a one-dimensional image, not a frame"},
        {"no image", fitsbytes::image(16, {}, {}),
         "holds no image: neither the primary array nor an extension is one of two axes"},
        {"a position that is not a number",
         fitsbytes::image(16, {2, 2}, {1, 2, 3, 4}, {card("FOCUSPOS", "'near'")}),
         "the header's FOCUSPOS = 'near' is not a number"},
        {"all pixels NaN", fitsbytes::image(-32, {2, 2}, std::vector<double>(4, std::nan(""))),
         "no pixel holds a number (all are NaN or infinite)"},
        {"a broken header", "SIMPLE  = T" + std::string(3000, 'x'),
         "is not a readable FITS file: "},
        {"empty", "", "is empty"},
        {"a raw file that is not one",
         std::string("II*\0\x08\0\0\0", 8) + std::string(4000, '\x7f'),
         "is neither a FITS file (it does not begin with \"SIMPLE  =\") nor a camera raw file "
         "that LibRaw reads"},
        {"text", "position,width\n1000,3\n",
         "is neither a FITS file (it does not begin with \"SIMPLE  =\") nor a camera raw file "
         "that LibRaw reads (LibRaw: Input/output error)"},
        {"a compression that is none", withKey(rice, "ZCMPTYPE", "'LZW_1'"),
         "is damaged: its compression ZCMPTYPE = 'LZW_1' is none of RICE_1, GZIP_1, GZIP_2, "
         "PLIO_1, HCOMPRESS_1 and NOCOMPRESS"},
        {"no compression named", fitsbytes::withoutCard(rice, "ZCMPTYPE", extension),
         "is damaged: it names no compression (ZCMPTYPE)"},
        {"a ZBITPIX that is none", withKey(rice, "ZBITPIX", "12"),
         "is damaged: ZBITPIX = 12 is none of 8, 16, 32, 64, -32 and -64"},
        {"too many axes", withKey(rice, "ZNAXIS", "7"),
         "is damaged: ZNAXIS = 7 is not from 1 to 6 axes"},
        {"an empty axis", withKey(rice, "ZNAXIS1", "0"),
         "is damaged: ZNAXIS1 = 0 is no axis length"},
        {"tiles larger than a frame",
         withKey(withKey(rice, "ZTILE1", "100000"), "ZTILE2", "100000"),
         "is damaged: its tiles of 10000000000 pixels are larger than the 268435456 a frame may "
         "have"},
        {"fewer tiles than rows", withKey(rice, "ZTILE2", "2"),
         "is damaged: its tile table has 24 rows for 12 tiles"},
        {"a tile size given twice",
         fitsbytes::withCardReplaced(rice, "EXTNAME", fitsbytes::card("ZTILE1", "12"), extension),
         "is damaged: its header gives ZTILE1 more than once"},
        {"a block size that is no number", withKey(rice, "ZVAL1", "'big'"),
         "is damaged: ZVAL1 = 'big' is not a whole number"},
        {"no block size", fitsbytes::withoutCard(rice, "ZVAL1", extension),
         "is damaged: its RICE_1 compression gives no block size (ZVAL1)"},
        {"an HCOMPRESS scale that is no number", withKey(hcompress, "ZVAL1", "'x'"),
         "is damaged: its HCOMPRESS_1 scale ZVAL1 = 'x' is not a number"},
        {"an HCOMPRESS smoothing that is none", withKey(hcompress, "ZVAL2", "5"),
         "is damaged: its HCOMPRESS_1 smoothing ZVAL2 = 5 is neither 0 nor 1"},
        {"a heap inside the tile table",
         fitsbytes::withCardReplaced(rice, "EXTNAME", fitsbytes::card("THEAP", "100"), extension),
         "is damaged: its heap start THEAP = 100 lies outside its data of 646 bytes"},
        {"a tile table cut short", rice.substr(0, 5760 + 100),
         "is damaged: its tile table runs past the end of the file"},
        {"a heap cut short", rice.substr(0, 5760 + 192 + 300),
         "is damaged: its heap runs past the end of the file"},
        {"a tile cut short", withDescriptor(rice, 5, 2, 0x3a),
         "is damaged: its compressed data cannot be decoded"},
        // CFITSIO's GZIP decoder waits without end for the rest of a stream cut short.
        {"a GZIP tile cut short", withDescriptor(seed("gzip"), 1, 45, 0),
         "is damaged: its compressed data cannot be decoded"},
        {"a header that the file ends in before its END card",
         fitsbytes::withoutCard(seed("rice-column-name-too-long"), "END", extension)
             .substr(0, 5760),
         "is damaged: its column name TTYPE1 is longer than 68 characters"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const std::string path = write("bad.fits", row.bytes);
        const std::string message = messageFor(path);
        if (row.message.back() == ' ')
            EXPECT_EQ(message.substr(0, path.size() + 2 + row.message.size()),
                      path + ": " + row.message);
        else
            EXPECT_EQ(message, path + ": " + row.message);
    }
    EXPECT_EQ(messageFor(dir_.string()),
              dir_.string() + ": is a directory; give the frames inside it");
    const std::string missing = (dir_ / "missing.fits").string();
    EXPECT_EQ(messageFor(missing), missing + ": cannot open the file: No such file or directory");
}

// Harmful frames kept among the fuzzer's seeds: each, read from disk as the programs read it,
// ends in a message, not a fault.
TEST_F(Frames, WhatTheFuzzerFoundEndsInAMessage)
{
    struct Case {
        const char *seed;
        const char *message; // after "PATH: "
    };
    const Case cases[] = {
        // A tile-compressed image whose last tile's descriptor points past the end of the file.
        {"compressed-tile-past-the-end",
         "is damaged: tile 24's compressed data lies beyond the end of the file"},
        // The rice seed with one keyword or descriptor changed, each of which CFITSIO trusted.
        {"rice-block-size-zero",
         "is damaged: its RICE_1 block size ZVAL1 = 0 is neither 16 nor 32"},
        {"rice-block-size-huge",
         "is damaged: its RICE_1 block size ZVAL1 = 2000000000 is neither 16 nor 32"},
        {"rice-bytes-per-pixel-nine",
         "is damaged: its RICE_1 bytes per pixel ZVAL2 = 9 is none of 1, 2, 4 and 8"},
        {"rice-tile-width-zero", "is damaged: ZTILE1 = 0 is no tile size"},
        {"rice-tile-past-its-heap",
         "is damaged: tile 5's compressed data lies beyond the end of its heap"},
        // A column name of 70 characters, which CFITSIO copies into 70 bytes with its end: found
        // by the fuzzer in the table of a compressed image, which CFITSIO reads on its way there.
        {"rice-column-name-too-long",
         "is damaged: its column name TTYPE1 is longer than 68 characters"},
        // The hcompress seed with its tile's stream claiming 16384 × 16384 pixels: sound keywords
        // and tile table, and a decoder that writes far past its tile.
        {"hcompress-stream-larger-than-its-tile",
         "is damaged: its compressed data cannot be decoded"},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.seed);
        const std::string path = std::string(VFOCUS_FRAME_SEEDS_DIR) + "/" + row.seed;
        EXPECT_EQ(messageFor(path), path + ": " + row.message);
    }
}

// Frames large enough to be binned for detection but with a side shorter than the bin: binned
// to nothing, their sky could not be mapped.
TEST_F(Frames, ALongNarrowFrameIsMeasuredUnbinnedOnItsShortSide)
{
    for (const auto &[width, height] :
         {std::pair{1L, 1048576L}, std::pair{1048576L, 1L}, std::pair{3L, 2700000L}}) {
        SCOPED_TRACE(std::to_string(width) + " × " + std::to_string(height));
        const std::string pixels(static_cast<std::size_t>(width * height), '\x64');
        const std::string bytes =
            fitsbytes::image(8, {width, height}, {}) + fitsbytes::padded(pixels, '\0');
        const std::string path = write("narrow.fits", bytes);
        EXPECT_EQ(messageFor(path), "no star can be measured: nothing stands out of the sky "
                                    "(detection at 2 times its noise)");
    }
}

TEST_F(Frames, ARunStopsAtTheFirstFrameThatCannotBeRead)
{
    const std::string good = write("good.fits", fitsbytes::image(-32, {200, 150}, starField(5000)));
    const std::string bad = write("bad.fits", "not a frame");
    const std::vector<std::string> files{good, bad, good, bad};
    try {
        measure::measureFrames(files, {}, 3);
        // FAIL returns from the test rather than throwing, so the handler below does not catch it.
        FAIL() << "no error";
    } catch (const measure::Error &error) {
        EXPECT_EQ(error.file(), bad);
    }
    std::vector<std::string> seen;
    const auto results = measure::measureFrames(
        {good, good, good},
        [&seen](std::size_t, std::size_t, const std::string &file) { seen.push_back(file); }, 2);
    // The same path given three times counts as three frames, each with its own result and its own
    // callback.
    EXPECT_EQ(results.size(), 3u);
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(results[2].accepted, 3u);
}

} // namespace
