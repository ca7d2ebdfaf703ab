// FITS frames through CFITSIO: the primary array, else the first image extension (which is
// where fpack puts a compressed image). Files are opened with fits_open_diskfile, which takes
// the name as it is: fits_open_file would read brackets and other characters in it as
// CFITSIO's extended file name syntax. An extension's header is checked before CFITSIO parses
// it, and a compressed image's tile table before a decoder process decodes its tiles.

#include "fits_reader.h"

#include "byte_reader.h"
#include "cfitsio_message.h"
#include "colour_mosaic.h"
#include "compressed_decoding.h"
#include "extension_checks.h"
#include "frame_checks.h"
#include "header_cards.h"
#include "measure/measure_error.h"
#include "pixel_memory.h"

#include <fitsio.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

namespace measure {

namespace {

struct FitsCloser {
    void operator()(fitsfile *file) const noexcept
    {
        int status = 0;
        fits_close_file(file, &status);
    }
};
using FitsHandle = std::unique_ptr<fitsfile, FitsCloser>;

/// Big-endian pixels of one of the plain kinds into floats, as CFITSIO would convert them
/// with BSCALE 1 and this BZERO (0 for floats): every integer is exact in a float.
void convertPixels(int bitpix, float zero, const unsigned char *in, std::size_t count, float *out)
{
    switch (bitpix) {
    case BYTE_IMG:
        for (std::size_t k = 0; k < count; ++k)
            out[k] = static_cast<float>(in[k]) + zero;
        break;
    case SHORT_IMG:
        for (std::size_t k = 0; k < count; ++k) {
            const auto raw = static_cast<std::uint16_t>(in[2 * k] << 8 | in[2 * k + 1]);
            out[k] = static_cast<float>(static_cast<std::int16_t>(raw)) + zero;
        }
        break;
    case FLOAT_IMG:
        for (std::size_t k = 0; k < count; ++k) {
            const std::uint32_t raw = std::uint32_t{in[4 * k]} << 24 |
                                      std::uint32_t{in[4 * k + 1]} << 16 |
                                      std::uint32_t{in[4 * k + 2]} << 8 | in[4 * k + 3];
            out[k] = std::bit_cast<float>(raw);
        }
        break;
    default: break;
    }
}

class FitsFrameReader {
public:
    /// `descriptor` is the file open for a decoder of compressed images to read.
    FitsFrameReader(fitsfile *file, std::string name, double fileBytes, ByteReader bytes,
                    int descriptor)
        : file_(file), name_(std::move(name)), fileBytes_(fileBytes), bytes_(std::move(bytes)),
          descriptor_(descriptor)
    {
    }

    /// Reads the frame, its pixels in the memory the worker's room kept where that is large
    /// enough (reservePixels).
    Frame read()
    {
        moveToImage();
        int bitpix = 0;
        int naxis = 0;
        LONGLONG naxes[9] = {};
        check(fits_get_img_paramll(file_, 9, &bitpix, &naxis, naxes, &status_),
              "cannot read the image's size");
        if (naxis > 9)
            throw Error(name_, "has an image of " + std::to_string(naxis) +
                                   " axes; a frame has 2 (or 3, a colour cube)");

        Frame frame;
        frame.file = name_;
        std::int64_t planes = 1;
        for (int axis = 2; axis < naxis; ++axis) {
            if (naxes[axis] < 1)
                throw Error(name_, "holds an empty image: axis " + std::to_string(axis + 1) +
                                       " has length " + std::to_string(naxes[axis]));
            planes = naxes[axis] > std::numeric_limits<std::int64_t>::max() / planes
                         ? std::numeric_limits<std::int64_t>::max()
                         : planes * naxes[axis];
        }
        const double bytesPerPixel = std::abs(bitpix) / 8.0;
        LONGLONG dataStart = -1;
        const bool compressed = fits_is_compressed_image(file_, &status_) != 0;
        if (compressed) {
            // Compressed tiles can be small, but not without bound: noisy sky compresses a few
            // times over, and no fpack method packs even a blank frame into fewer than a byte
            // for 256 pixels.
            checkFrameSize(name_, naxes[0], naxes[1], 1.0 / 256, fileBytes_,
                           "the compressed image");
            checkTileTable(name_, file_, static_cast<std::int64_t>(fileBytes_));
        } else {
            LONGLONG headStart = 0;
            LONGLONG dataEnd = 0;
            check(fits_get_hduaddrll(file_, &headStart, &dataStart, &dataEnd, &status_),
                  "cannot find the image's data");
            checkFrameSize(name_, naxes[0], naxes[1], bytesPerPixel * static_cast<double>(planes),
                           fileBytes_ - static_cast<double>(dataStart), "the header");
        }
        if (planes > 1)
            frame.notes.push_back("holds " + std::to_string(planes) +
                                  " planes (a colour cube); the first is measured");
        frame.width = static_cast<int>(naxes[0]);
        frame.height = static_cast<int>(naxes[1]);
        const auto count = static_cast<LONGLONG>(naxes[0] * naxes[1]);
        // Plain pixels are appended as they are converted, never filled with zeros first.
        reservePixels(frame.pixels, static_cast<std::size_t>(count));
        frame.pixels.clear();
        const std::optional<float> zero = compressed ? std::nullopt : plainZero(bitpix);
        if (zero) {
            readPlainPixels(frame.pixels, static_cast<std::size_t>(count), bitpix, *zero,
                            dataStart);
        } else if (compressed) {
            int hdu = 0;
            fits_get_hdu_num(file_, &hdu);
            decodeCompressedImage(name_, descriptor_, hdu, static_cast<std::size_t>(count),
                                  frame.pixels);
        } else {
            frame.pixels.resize(static_cast<std::size_t>(count));
            float blank = std::numeric_limits<float>::quiet_NaN();
            int anyBlank = 0;
            check(fits_read_img(file_, TFLOAT, 1, count, &blank, frame.pixels.data(), &anyBlank,
                                &status_),
                  "cannot read the pixels");
        }
        frame.saturation = saturationOf(bitpix, frame.saturationSource);
        frame.header = header(frame.notes);
        // Integers read as they are hold a number in every pixel.
        if (!zero || bitpix == FLOAT_IMG)
            replaceNonFinite(frame);
        if (planes == 1 && isColourMosaic(frame.header))
            takeLuminanceOfMosaic(frame,
                                  frame.saturation
                                      ? std::optional<float>(static_cast<float>(*frame.saturation))
                                      : std::nullopt);
        return frame;
    }

private:
    void check(int status, const char *what)
    {
        if (status != 0)
            throw Error(name_, std::string(what) + ": " + cfitsioMessage(status));
    }

    /// The BZERO of an image that is read faster from its bytes than through CFITSIO's general
    /// conversion: uncompressed 8-bit, 16-bit (also unsigned, by BZERO 32768) or 32-bit float
    /// pixels, unscaled and without BLANK. Nothing for every other image.
    std::optional<float> plainZero(int bitpix)
    {
        if (!bytes_ || (bitpix != BYTE_IMG && bitpix != SHORT_IMG && bitpix != FLOAT_IMG))
            return std::nullopt;
        char value[FLEN_VALUE] = {};
        if (keyValue("BLANK", value) || number("BSCALE").value_or(1) != 1)
            return std::nullopt;
        const double zero = number("BZERO").value_or(0);
        if (zero == 0 || (bitpix == SHORT_IMG && zero == 32768))
            return static_cast<float>(zero);
        return std::nullopt;
    }

    /// Appends the first plane's `total` pixels, read from the data unit at `dataStart` a
    /// piece at a time so that only the floats are held whole.
    void readPlainPixels(std::vector<float> &pixels, std::size_t total, int bitpix, float zero,
                         LONGLONG dataStart)
    {
        constexpr std::size_t piecePixels = std::size_t{1} << 15;
        const auto bytesPerPixel = static_cast<std::size_t>(std::abs(bitpix) / 8);
        std::vector<unsigned char> piece(piecePixels * bytesPerPixel);
        std::vector<float> converted(piecePixels);
        for (std::size_t done = 0; done < total; done += piecePixels) {
            const std::size_t count = std::min(piecePixels, total - done);
            if (!bytes_(static_cast<std::int64_t>(dataStart) +
                            static_cast<std::int64_t>(done * bytesPerPixel),
                        count * bytesPerPixel, piece.data()))
                throw Error(name_, "cannot read the pixels: the file ends inside them");
            convertPixels(bitpix, zero, piece.data(), count, converted.data());
            pixels.insert(pixels.end(), converted.begin(),
                          converted.begin() + static_cast<std::ptrdiff_t>(count));
        }
    }

    /// Moves to the first HDU that holds an image of two axes or more.
    void moveToImage()
    {
        for (;;) {
            int type = 0;
            check(fits_get_hdu_type(file_, &type, &status_), "cannot read the header");
            if (type == IMAGE_HDU) {
                int naxis = 0;
                check(fits_get_img_dim(file_, &naxis, &status_), "cannot read the header");
                if (naxis >= 2)
                    return;
                if (naxis == 1)
                    throw Error(name_, "holds a one-dimensional image, not a frame");
            }
            checkNextExtension();
            int ignored = 0;
            if (fits_movrel_hdu(file_, 1, &ignored, &status_) != 0) {
                if (status_ == END_OF_FILE) {
                    cfitsioMessage(status_);
                    throw Error(name_, "holds no image: neither the primary array nor an "
                                       "extension is one of two axes");
                }
                check(status_, "cannot read the next extension");
            }
        }
    }

    /// Checks the header of the extension after the current HDU before CFITSIO moves to it.
    void checkNextExtension()
    {
        LONGLONG headStart = 0;
        LONGLONG dataStart = 0;
        LONGLONG dataEnd = 0;
        check(fits_get_hduaddrll(file_, &headStart, &dataStart, &dataEnd, &status_),
              "cannot read the next extension");
        if (!bytes_)
            throw Error(name_, "cannot read the next extension: the file cannot be opened a "
                               "second time to check it");
        if (const std::optional<HeaderCards> next = HeaderCards::read(bytes_, dataEnd))
            checkExtensionHeader(name_, *next);
    }

    /// Whether the frame is a colour camera's mosaic: its BAYERPAT names a Bayer pattern, or,
    /// without one, its FILTER does, as some capture programs write it.
    bool isColourMosaic(const FrameHeader &header)
    {
        if (const std::optional<std::string> pattern = text("BAYERPAT"))
            return namesBayerPattern(*pattern);
        return header.filter && namesBayerPattern(*header.filter);
    }

    /// SATURATE when the header gives it, else the top of an integer image's range, and which.
    std::optional<double> saturationOf(int bitpix, SaturationSource &source)
    {
        source = SaturationSource::header;
        if (const std::optional<double> level = number("SATURATE"))
            return level;
        source = SaturationSource::range;
        double top = 0;
        switch (bitpix) {
        case BYTE_IMG: top = 255; break;
        case SHORT_IMG: top = 32767; break;
        case LONG_IMG: top = 2147483647.0; break;
        default: return std::nullopt;
        }
        const double scale = number("BSCALE").value_or(1);
        const double zero = number("BZERO").value_or(0);
        return scale > 0 ? top * scale + zero : std::optional<double>();
    }

    /// What the header says of how the frame was taken; a card it gives twice among `notes`.
    FrameHeader header(std::vector<std::string> &notes)
    {
        FrameHeader header;
        header.position = number("FOCUSPOS", &notes);
        if (!header.position)
            header.position = number("FOCPOS", &notes);
        header.temperature = number("FOCUSTEM", &notes);
        if (!header.temperature)
            header.temperature = number("FOCTEMP", &notes);
        header.exposure = number("EXPTIME", &notes);
        if (!header.exposure)
            header.exposure = number("EXPOSURE", &notes);
        header.filter = text("FILTER", &notes);
        header.time = text("DATE-OBS", &notes);
        return header;
    }

    /// While it lives, the current header is the one that holds `key`: the image's, else the
    /// primary header of a file whose image is an extension (fpack's, or a capture program's
    /// that keeps the focuser's cards in the primary header). Its search starts at its first
    /// card, so a card given twice is read as its first, as astropy and most readers read it.
    class HeaderHolding {
    public:
        HeaderHolding(fitsfile *file, const char *key) : file_(file)
        {
            int status = 0;
            fits_get_hdu_num(file_, &image_);
            cards_ = cardsNamed(key);
            if (cards_ == 0 && image_ > 1 && fits_movabs_hdu(file_, 1, nullptr, &status) == 0) {
                cards_ = cardsNamed(key);
                if (cards_ == 0)
                    back();
            }
        }
        HeaderHolding(const HeaderHolding &) = delete;
        HeaderHolding &operator=(const HeaderHolding &) = delete;
        ~HeaderHolding() { back(); }

        /// How many cards of the header are named so.
        int cards() const noexcept { return cards_; }

        /// Puts the header's search back at its first card: each read of a card starts where
        /// the last one stopped.
        void rewind()
        {
            char card[FLEN_CARD] = {};
            int status = 0;
            fits_read_record(file_, 0, card, &status);
            cfitsioMessage(status);
        }

    private:
        int cardsNamed(const char *key)
        {
            int status = 0;
            int keys = 0;
            int room = 0;
            if (fits_get_hdrspace(file_, &keys, &room, &status) != 0) {
                cfitsioMessage(status);
                return 0;
            }
            int found = 0;
            for (int i = 1; i <= keys; ++i) {
                char card[FLEN_CARD] = {};
                char name[FLEN_KEYWORD] = {};
                int length = 0;
                if (fits_read_record(file_, i, card, &status) == 0 &&
                    fits_get_keyname(card, name, &length, &status) == 0 &&
                    std::strcmp(name, key) == 0)
                    ++found;
                cfitsioMessage(status);
                status = 0;
            }
            rewind();
            return found;
        }

        void back()
        {
            int hdu = 0;
            fits_get_hdu_num(file_, &hdu);
            int status = 0;
            if (hdu != image_ && fits_movabs_hdu(file_, image_, nullptr, &status) != 0)
                cfitsioMessage(status);
        }

        fitsfile *file_;
        int image_ = 1;
        int cards_ = 0;
    };

    /// Notes a card the header gives more than once.
    static void noteTwice(const HeaderHolding &holding, const char *key, const std::string &value,
                          std::vector<std::string> *notes)
    {
        if (notes != nullptr && holding.cards() > 1)
            notes->push_back(std::string("the header gives ") + key + " " +
                             std::to_string(holding.cards()) + " times; the first, " + value +
                             ", is taken");
    }

    std::optional<double> number(const char *key, std::vector<std::string> *notes = nullptr)
    {
        HeaderHolding holding(file_, key);
        char value[FLEN_VALUE] = {};
        if (!keyValue(key, value))
            return std::nullopt;
        holding.rewind();
        const std::string_view given(value);
        // CFITSIO reads a logical T as 1 and F as 0; a focuser's position is no truth value.
        const bool logical = given == "T" || given == "F";
        double number = 0;
        int status = 0;
        if (logical || fits_read_key_dbl(file_, key, &number, nullptr, &status) != 0 ||
            !std::isfinite(number)) {
            cfitsioMessage(status);
            throw Error(name_,
                        std::string("the header's ") + key + " = " + value + " is not a number");
        }
        noteTwice(holding, key, value, notes);
        return number;
    }

    std::optional<std::string> text(const char *key, std::vector<std::string> *notes = nullptr)
    {
        HeaderHolding holding(file_, key);
        char value[FLEN_VALUE] = {};
        if (!keyValue(key, value))
            return std::nullopt;
        holding.rewind();
        noteTwice(holding, key, value, notes);
        char content[FLEN_VALUE] = {};
        int status = 0;
        if (fits_read_key_str(file_, key, content, nullptr, &status) != 0) {
            cfitsioMessage(status);
            return std::string(value);
        }
        return std::string(content);
    }

    /// The raw value text of `key`, false when the header has no such keyword or it is blank.
    bool keyValue(const char *key, char (&value)[FLEN_VALUE])
    {
        int status = 0;
        if (fits_read_keyword(file_, key, value, nullptr, &status) != 0) {
            cfitsioMessage(status);
            return false;
        }
        return value[0] != '\0';
    }

    fitsfile *file_;
    std::string name_;
    double fileBytes_;
    ByteReader bytes_;
    int descriptor_;
    int status_ = 0;
};

} // namespace

Frame readFitsFile(const std::string &path, double fileBytes)
{
    fitsfile *raw = nullptr;
    int status = 0;
    if (fits_open_diskfile(&raw, path.c_str(), READONLY, &status) != 0) {
        const std::string message = cfitsioMessage(status);
        if (raw != nullptr)
            FitsHandle{raw};
        throw Error(path, "is not a readable FITS file: " + message);
    }
    FitsHandle file(raw);
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> data(std::fopen(path.c_str(), "rb"),
                                                                std::fclose);
    ByteReader bytes;
    if (data)
        bytes = [file = data.get()](std::int64_t offset, std::size_t count, unsigned char *out) {
            return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                   std::fread(out, 1, count, file) == count;
        };
    return FitsFrameReader(file.get(), path, fileBytes, bytes, data ? fileno(data.get()) : -1)
        .read();
}

} // namespace measure
