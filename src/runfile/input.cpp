/*
 * Hands a run file's bytes to the readers through window_, in which at_ marks the next byte and
 * line_ its line. A text is viewed in place; a file is read into buffer_ by fill(), which drops
 * what lies before at_ and appends the next piece, so earlier offsets and views no longer hold.
 * start() comes first, and nextLine() or peek() go on from where it leaves at_. Input beyond the
 * byte limit is served up to the limit, and the error comes only when more is asked for.
 */
#include "input.h"

#include "runfile/runfile_error.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace runfile {

namespace {

/// How much the readers' formats are told apart by, and how much a file is read at a time.
constexpr std::size_t pieceBytes = std::size_t{1} << 16;

/// UTF-16 by its byte-order mark, or by every other byte being NUL, as in the code units of
/// ASCII text, little-endian or big-endian; a UTF-8 file can have neither.
bool isUtf16(std::string_view start)
{
    if (start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"))
        return true;
    const std::size_t size = std::min<std::size_t>(start.size(), 64) & ~std::size_t{1};
    // An empty or one-byte start would leave both flags below true and pass for UTF-16, so it is
    // answered here.
    if (size < 2)
        return false;
    bool littleEndian = true;
    bool bigEndian = true;
    for (std::size_t i = 0; i < size; ++i) {
        const bool nul = start[i] == '\0';
        const bool odd = i % 2 == 1;
        littleEndian = littleEndian && nul == odd;
        bigEndian = bigEndian && nul != odd;
    }
    return littleEndian || bigEndian;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

} // namespace

// Only whole multiples get a unit: 1.5 GiB reads "1536 MiB". 0 is a multiple of both units, hence
// the tests that make it "0 bytes".
std::string sizeText(std::uint64_t bytes)
{
    constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;
    constexpr std::uint64_t gibibyte = std::uint64_t{1} << 30;
    if (bytes != 0 && bytes % gibibyte == 0)
        return std::to_string(bytes / gibibyte) + " GiB";
    if (bytes != 0 && bytes % mebibyte == 0)
        return std::to_string(bytes / mebibyte) + " MiB";
    return std::to_string(bytes) + " bytes";
}

// The text is viewed, not copied, so it must outlive this object and the lines taken from it.
Input::Input(std::string_view text, const Limits &limits)
    : limits_(limits), window_(text.substr(0, std::min<std::uint64_t>(text.size(), limits.bytes))),
      beyondLimit_(text.size() > limits.bytes)
{
}

Input::Input(std::FILE *file, const Limits &limits) : limits_(limits), file_(file)
{
    struct stat status {};
    if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
        fileBytes_ =
            std::min<std::uint64_t>(static_cast<std::uint64_t>(status.st_size), limits.bytes);
}

std::uint64_t Input::bytesBeyond() const noexcept
{
    // The file may have grown since its size was taken, and a pipe's is 0: an unguarded
    // subtraction would wrap round.
    return fileBytes_ > taken_ ? fileBytes_ - taken_ : 0;
}

bool Input::fill()
{
    if (file_ && !beyondLimit_) {
        buffer_.erase(0, at_);
        at_ = 0;
        const std::size_t before = buffer_.size();
        // One byte past the limit, to know whether the file goes on beyond it.
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(pieceBytes, limits_.bytes - taken_ + 1));
        buffer_.resize(before + wanted);
        const std::size_t got = std::fread(buffer_.data() + before, 1, wanted, file_);
        if (got < wanted && std::ferror(file_))
            throw Error(std::string("cannot read the file: ") + std::strerror(errno));
        buffer_.resize(before + got);
        taken_ += got;
        // The extra byte is taken back, so the window stays within the limit. If it was the only
        // byte read, nothing was added and the throw below follows at once.
        if (taken_ > limits_.bytes) {
            buffer_.pop_back();
            --taken_;
            beyondLimit_ = true;
        }
        window_ = buffer_;
        if (buffer_.size() > before)
            return true;
    }
    if (beyondLimit_)
        throw Error("the file is larger than " + sizeText(limits_.bytes) + ", the most " +
                    limits_.program + " reads");
    return false;
}

std::string_view Input::start()
{
    while (window_.size() < pieceBytes && fill()) {
    }
    if (isUtf16(window_))
        throw Error("the file is UTF-16; save it as UTF-8");
    if (window_.starts_with("\xEF\xBB\xBF"))
        at_ = 3;
    // Blank lines are dropped as they are passed, so that a file of nothing else is not held.
    std::size_t lineStart = at_;
    for (;;) {
        while (at_ < window_.size() && isBlank(window_[at_]))
            ++at_;
        if (at_ - lineStart > limits_.lineBytes)
            lineTooLong();
        if (at_ == window_.size()) {
            // The blank line may go on in the next piece. at_ returns to its start, since fill()
            // drops all before at_, and the blanks already seen are stepped over afterwards.
            const std::size_t blanks = at_ - lineStart;
            at_ = lineStart;
            if (!fill())
                return {};
            lineStart = at_;
            at_ += blanks;
        } else if (window_[at_] == '\n') {
            lineStart = ++at_;
            ++line_;
        } else {
            break;
        }
    }
    // Back to the line's start, so that its indentation stays part of the content.
    at_ = lineStart;
    while (window_.size() - at_ < pieceBytes && fill()) {
    }
    return window_.substr(at_);
}

bool Input::nextLine(Line &line)
{
    if (at_ == window_.size() && !fill())
        return false;
    std::size_t scanned = 0; // bytes of the line looked at, from at_
    for (;;) {
        // Worked out afresh on each pass, since fill() moves the bytes and at_; scanned saves
        // searching the same bytes twice.
        const char *from = window_.data() + at_ + scanned;
        const std::size_t left = window_.size() - at_ - scanned;
        const char *newline = static_cast<const char *>(std::memchr(from, '\n', left));
        const std::size_t length = newline ? static_cast<std::size_t>(newline - from) : left;
        if (std::memchr(from, '\0', length))
            binaryData(line_);
        scanned += length;
        if (scanned > limits_.lineBytes)
            lineTooLong();
        if (newline || !fill())
            break;
    }
    // A line feed found is at at_ + scanned, inside the window; without one, scanned reaches the
    // window's end and ended is false.
    line = {window_.substr(at_, scanned), line_, at_ + scanned < window_.size()};
    if (line.text.ends_with('\r'))
        line.text.remove_suffix(1);
    at_ += scanned;
    if (line.ended) {
        ++at_; // the line feed
        ++line_;
    }
    return true;
}

void Input::tooManyReadings(std::size_t line) const
{
    throw Error("the file holds more than " + std::to_string(limits_.readings) +
                    " readings, the most " + limits_.program + " reads",
                line);
}

void Input::lineTooLong() const
{
    throw Error("the line is longer than " + sizeText(limits_.lineBytes) +
                    "; the lines of a run file are short",
                line_);
}

void Input::binaryData(std::size_t line)
{
    throw Error("binary data (a NUL byte); a run file is text", line);
}

} // namespace runfile
