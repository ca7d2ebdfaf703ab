#include "extension_checks.h"

#include "cfitsio_message.h"
#include "measure/frame.h"
#include "measure/measure_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace measure {

namespace {

// CFITSIO's MAX_COMPRESS_DIM.
constexpr std::int64_t largestCompressedAxes = 6;
constexpr std::int64_t noBound = std::numeric_limits<std::int64_t>::max();

[[noreturn]] void damaged(const std::string &file, const std::string &what)
{
    throw Error(file, "is damaged: " + what);
}

/// `a` × `b`, or noBound where that overflows.
std::int64_t product(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    return __builtin_mul_overflow(a, b, &result) ? noBound : result;
}

/// `a` + `b`, or noBound where that overflows.
std::int64_t sum(std::int64_t a, std::int64_t b)
{
    std::int64_t result = 0;
    return __builtin_add_overflow(a, b, &result) ? noBound : result;
}

std::optional<std::int64_t> wholeNumber(const std::string &text)
{
    std::int64_t number = 0;
    const char *last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, number);
    if (error != std::errc() || stop != last)
        return std::nullopt;
    return number;
}

/// A real number as FITS writes one, also with a D exponent.
std::optional<double> realNumber(std::string text)
{
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == 'D' || c == 'd'; }, 'E');
    double number = 0;
    const char *last = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), last, number);
    if (error != std::errc() || stop != last || !std::isfinite(number))
        return std::nullopt;
    return number;
}

/// A string value without its quotes and trailing blanks, as CFITSIO compares one.
std::string stringContent(const std::string &value)
{
    std::string text = value;
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        text = text.substr(1, text.size() - 2);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

/// The keywords of one header, each of which may appear once at most: where a header gives a
/// keyword twice, which of them CFITSIO takes depends on the order it reads them in.
class Keywords {
public:
    Keywords(const std::string &file, const HeaderCards &cards) : file_(file), cards_(cards) {}

    std::optional<std::string> text(const std::string &key) const
    {
        if (cards_.count(key) > 1)
            damaged(file_, "its header gives " + key + " more than once");
        return cards_.value(key);
    }

    std::optional<std::int64_t> integer(const std::string &key) const
    {
        const std::optional<std::string> value = text(key);
        if (!value)
            return std::nullopt;
        const std::optional<std::int64_t> number = wholeNumber(*value);
        if (!number)
            damaged(file_, key + " = " + *value + " is not a whole number");
        return number;
    }

    std::int64_t required(const std::string &key) const
    {
        const std::optional<std::int64_t> number = integer(key);
        if (!number)
            damaged(file_, "its header gives no " + key);
        return *number;
    }

private:
    const std::string &file_;
    const HeaderCards &cards_;
};

void checkRiceParameters(const std::string &file, const Keywords &keywords)
{
    // As CFITSIO takes them: ZVAL1 the block size, ZVAL2 the bytes per pixel (4 when absent),
    // read the other way round when the first is below 16 and the second above 8.
    std::string blockKey = "ZVAL1";
    std::string bytesKey = "ZVAL2";
    const std::optional<std::int64_t> first = keywords.integer(blockKey);
    if (!first)
        damaged(file, "its RICE_1 compression gives no block size (ZVAL1)");
    std::int64_t blockSize = *first;
    std::int64_t bytesPerPixel = keywords.integer(bytesKey).value_or(4);
    if (blockSize < 16 && bytesPerPixel > 8) {
        std::swap(blockSize, bytesPerPixel);
        std::swap(blockKey, bytesKey);
    }
    if (blockSize != 16 && blockSize != 32)
        damaged(file, "its RICE_1 block size " + blockKey + " = " + std::to_string(blockSize) +
                          " is neither 16 nor 32");
    if (bytesPerPixel != 1 && bytesPerPixel != 2 && bytesPerPixel != 4 && bytesPerPixel != 8)
        damaged(file, "its RICE_1 bytes per pixel " + bytesKey + " = " +
                          std::to_string(bytesPerPixel) + " is none of 1, 2, 4 and 8");
}

void checkHcompressParameters(const std::string &file, const Keywords &keywords)
{
    const std::optional<std::string> scale = keywords.text("ZVAL1");
    if (!scale)
        damaged(file, "its HCOMPRESS_1 compression gives no scale (ZVAL1)");
    if (!realNumber(*scale))
        damaged(file, "its HCOMPRESS_1 scale ZVAL1 = " + *scale + " is not a number");
    const std::optional<std::int64_t> smoothing = keywords.integer("ZVAL2");
    if (smoothing && *smoothing != 0 && *smoothing != 1)
        damaged(file, "its HCOMPRESS_1 smoothing ZVAL2 = " + std::to_string(*smoothing) +
                          " is neither 0 nor 1");
}

/// The bytes that `count` elements of a variable-length column of CFITSIO type `type` take.
std::int64_t elementBytes(int type, std::int64_t count)
{
    switch (type) {
    case TBIT: return count / 8 + (count % 8 != 0 ? 1 : 0);
    case TBYTE:
    case TSBYTE:
    case TLOGICAL:
    case TSTRING: return count;
    case TSHORT:
    case TUSHORT: return product(count, 2);
    case TINT:
    case TUINT:
    case TLONG:
    case TULONG:
    case TFLOAT: return product(count, 4);
    case TLONGLONG:
    case TULONGLONG:
    case TDOUBLE:
    case TCOMPLEX: return product(count, 8);
    default: return product(count, 16);
    }
}

/// The kind of table an extension holds as CFITSIO tells it, "" for none.
std::string tableKind(const HeaderCards &cards)
{
    if (cards.firstKey() != "XTENSION")
        return {};
    const std::optional<std::string> extension = cards.value("XTENSION");
    const std::string kind = extension ? stringContent(*extension) : std::string();
    if (kind == "BINTABLE" || kind == "A3DTABLE" || kind == "3DTABLE")
        return "binary";
    return kind == "TABLE" ? "ASCII" : "";
}

/// A compressed image, as CFITSIO tells one: a binary table with ZIMAGE = T on any card of that
/// name, not only the first.
bool holdsCompressedImage(const HeaderCards &cards)
{
    if (tableKind(cards) != "binary")
        return false;
    const std::vector<std::string> image = cards.values("ZIMAGE");
    return std::any_of(image.begin(), image.end(),
                       [](const std::string &value) { return value.front() == 'T'; });
}

/// CFITSIO copies a column's name into 70 bytes, and a FITS string holds at most 68 characters.
void checkColumnNames(const std::string &file, const HeaderCards &cards)
{
    constexpr std::size_t longestString = 68;
    for (const auto &[key, value] : cards.withPrefix("TTYPE"))
        if (stringContent(value).size() > longestString)
            damaged(file, "its column name " + key + " is longer than " +
                              std::to_string(longestString) + " characters");
}

void checkCompressionKeywords(const std::string &file, const HeaderCards &cards)
{
    const Keywords keywords(file, cards);
    const std::optional<std::string> named = keywords.text("ZCMPTYPE");
    if (!named)
        damaged(file, "it names no compression (ZCMPTYPE)");
    const std::string algorithm = stringContent(*named);
    const std::vector<std::string> known{"RICE_1",      "RICE_ONE", "GZIP_1",    "GZIP_2",
                                         "HCOMPRESS_1", "PLIO_1",   "NOCOMPRESS"};
    if (std::find(known.begin(), known.end(), algorithm) == known.end())
        damaged(file, "its compression ZCMPTYPE = " + *named +
                          " is none of RICE_1, GZIP_1, GZIP_2, PLIO_1, HCOMPRESS_1 and NOCOMPRESS");

    const std::int64_t bitpix = keywords.required("ZBITPIX");
    if (bitpix != 8 && bitpix != 16 && bitpix != 32 && bitpix != 64 && bitpix != -32 &&
        bitpix != -64)
        damaged(file,
                "ZBITPIX = " + std::to_string(bitpix) + " is none of 8, 16, 32, 64, -32 and -64");
    const std::int64_t axes = keywords.required("ZNAXIS");
    if (axes < 1 || axes > largestCompressedAxes)
        damaged(file, "ZNAXIS = " + std::to_string(axes) + " is not from 1 to " +
                          std::to_string(largestCompressedAxes) + " axes");
    std::int64_t tiles = 1;
    std::int64_t tilePixels = 1;
    for (std::int64_t axis = 1; axis <= axes; ++axis) {
        const std::string lengthKey = "ZNAXIS" + std::to_string(axis);
        const std::string tileKey = "ZTILE" + std::to_string(axis);
        const std::int64_t length = keywords.required(lengthKey);
        if (length < 1)
            damaged(file, lengthKey + " = " + std::to_string(length) + " is no axis length");
        // A tile may be longer than its axis (CFITSIO writes one as it is asked to), and is then
        // the axis' only one.
        const std::int64_t tile = keywords.integer(tileKey).value_or(axis == 1 ? length : 1);
        if (tile < 1)
            damaged(file, tileKey + " = " + std::to_string(tile) + " is no tile size");
        tiles = product(tiles, (length - 1) / tile + 1);
        tilePixels = product(tilePixels, tile);
    }
    // CFITSIO multiplies the tile sizes as they are given.
    if (tilePixels > static_cast<std::int64_t>(largestFramePixels))
        damaged(file, "its tiles of " + std::to_string(tilePixels) +
                          " pixels are larger than the " + std::to_string(largestFramePixels) +
                          " a frame may have");
    // A count CFITSIO cannot read as one is its own error, which it reports at the HDU.
    const std::optional<std::string> rowsText = keywords.text("NAXIS2");
    const std::optional<std::int64_t> rows = rowsText ? wholeNumber(*rowsText) : std::nullopt;
    if (rows && *rows != tiles)
        damaged(file, "its tile table has " + std::to_string(*rows) + " rows for " +
                          std::to_string(tiles) + " tiles");

    if (algorithm == "RICE_1" || algorithm == "RICE_ONE")
        checkRiceParameters(file, keywords);
    else if (algorithm == "HCOMPRESS_1")
        checkHcompressParameters(file, keywords);
}

} // namespace

void checkExtensionHeader(const std::string &file, const HeaderCards &cards)
{
    if (tableKind(cards).empty())
        return;
    checkColumnNames(file, cards);
    if (holdsCompressedImage(cards))
        checkCompressionKeywords(file, cards);
}

void checkTileTable(const std::string &file, fitsfile *fits, std::int64_t fileBytes)
{
    int status = 0;
    const auto check = [&file, &status](const char *what) {
        if (status != 0)
            throw Error(file, std::string(what) + ": " + cfitsioMessage(status));
    };
    LONGLONG headerStart = 0;
    LONGLONG dataStart = 0;
    LONGLONG dataEnd = 0;
    fits_get_hduaddrll(fits, &headerStart, &dataStart, &dataEnd, &status);
    LONGLONG rowBytes = 0;
    LONGLONG rows = 0;
    LONGLONG parameterBytes = 0;
    fits_read_key_lnglng(fits, "NAXIS1", &rowBytes, nullptr, &status);
    fits_read_key_lnglng(fits, "NAXIS2", &rows, nullptr, &status);
    fits_read_key_lnglng(fits, "PCOUNT", &parameterBytes, nullptr, &status);
    check("cannot read the tile table's size");
    const std::int64_t tableBytes = product(rowBytes, rows);
    LONGLONG heapStart = tableBytes;
    int noHeapStart = 0;
    if (fits_read_key_lnglng(fits, "THEAP", &heapStart, nullptr, &noHeapStart) != 0) {
        cfitsioMessage(noHeapStart);
        heapStart = tableBytes;
    }

    // The bytes that follow the header, where the table and then the heap lie. With rows of a
    // byte at least, the rows are no more than the file's bytes.
    const std::int64_t available = fileBytes - dataStart;
    if (rows > 0 && rowBytes < 1)
        damaged(file, "its tile table's rows have no room for a tile");
    if (tableBytes > available)
        damaged(file, "its tile table runs past the end of the file");
    const std::int64_t dataBytes = sum(tableBytes, parameterBytes);
    if (heapStart < tableBytes || heapStart > dataBytes)
        damaged(file, "its heap start THEAP = " + std::to_string(heapStart) +
                          " lies outside its data of " + std::to_string(dataBytes) + " bytes");
    if (dataBytes > available)
        damaged(file, "its heap runs past the end of the file");
    const std::int64_t heapBytes = dataBytes - heapStart;

    int columns = 0;
    fits_get_num_cols(fits, &columns, &status);
    check("cannot read the tile table's columns");
    // The descriptors a piece at a time, so that a long table takes no more memory.
    constexpr LONGLONG pieceRows = 1 << 14;
    std::vector<LONGLONG> counts(static_cast<std::size_t>(std::min(rows, pieceRows)));
    std::vector<LONGLONG> offsets(counts.size());
    for (int column = 1; column <= columns; ++column) {
        int type = 0;
        LONGLONG repeat = 0;
        LONGLONG width = 0;
        fits_get_coltypell(fits, column, &type, &repeat, &width, &status);
        check("cannot read the tile table's columns");
        if (type >= 0)
            continue;
        char name[FLEN_VALUE] = {};
        int unnamed = 0;
        const std::string key = "TTYPE" + std::to_string(column);
        if (fits_read_key_str(fits, key.c_str(), name, nullptr, &unnamed) != 0)
            cfitsioMessage(unnamed);
        const std::string data = std::string(name) == "COMPRESSED_DATA"
                                     ? "compressed data"
                                     : "data in column " + std::to_string(column) +
                                           (name[0] != '\0' ? " (" + std::string(name) + ")" : "");
        for (LONGLONG first = 1; first <= rows; first += pieceRows) {
            const LONGLONG piece = std::min(pieceRows, rows - first + 1);
            fits_read_descriptsll(fits, column, first, piece, counts.data(), offsets.data(),
                                  &status);
            check("cannot read the tile table");
            for (LONGLONG row = 0; row < piece; ++row) {
                const auto at = static_cast<std::size_t>(row);
                const auto fail = [&](const char *what) {
                    damaged(file,
                            "tile " + std::to_string(first + row) + "'s " + data + " " + what);
                };
                if (counts[at] < 0 || offsets[at] < 0)
                    fail("has a negative size or place");
                if (counts[at] == 0)
                    continue;
                const std::int64_t end = sum(offsets[at], elementBytes(-type, counts[at]));
                if (sum(heapStart, end) > available)
                    fail("lies beyond the end of the file");
                if (end > heapBytes)
                    fail("lies beyond the end of its heap");
            }
        }
    }
}

} // namespace measure
