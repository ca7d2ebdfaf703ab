#pragma once

#include "runfile/run_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace runfile {

/// A run file's bytes as the readers take them, a piece at a time, from a file or a text: lines
/// for the line-based formats, single bytes for the JSON parser. Only the piece being read is
/// held, so memory follows what a reader keeps, not the size of the file. Every reader gets the
/// same rules for what a text file is: not UTF-16, no NUL byte, at most the limits' bytes, and
/// for line-based formats lines of at most the limits' line length.
class Input {
public:
    Input(std::string_view text, const Limits &limits);
    /// Reads `file`, which stays the caller's.
    Input(std::FILE *file, const Limits &limits);

    Input(const Input &) = delete;
    Input &operator=(const Input &) = delete;

    /// Skips a UTF-8 byte-order mark and the blank lines at the start, and returns the content
    /// from its first line that is not blank: as much as is at hand, and at least the first
    /// 64 KiB of it unless the file ends sooner. Empty when the file holds nothing else. Throws
    /// runfile::Error for a UTF-16 file. Called once, before anything else is read.
    std::string_view start();

    struct Line {
        /// Without its line feed, and without the carriage return before it.
        std::string_view text;
        std::size_t number = 0;
        /// Whether a line feed ends it: not so for a last line without one, such as a line its
        /// program is still writing.
        bool ended = true;
    };
    /// The next line, or false at the end of the file. The text stays valid until the next
    /// call. Throws runfile::Error for a NUL byte in it or a line beyond the limit.
    bool nextLine(Line &line);

    /// The next byte, or EOF at the end of the file. Throws runfile::Error for a NUL byte.
    int peek()
    {
        if (at_ == window_.size() && !fill())
            return EOF;
        const char c = window_[at_];
        if (c == '\0')
            binaryData(line_);
        return static_cast<unsigned char>(c);
    }
    /// Moves past the byte peek() gave.
    void advance()
    {
        if (window_[at_++] == '\n')
            ++line_;
    }
    /// The bytes at hand from the next one on, without reading more: for a reader that scans
    /// whole lines itself and then passes them with skip().
    std::string_view rest() const noexcept { return window_.substr(at_); }
    /// Moves past `bytes` of rest(), which hold `lines` whole lines with their line feeds.
    void skip(std::size_t bytes, std::size_t lines) noexcept
    {
        at_ += bytes;
        line_ += lines;
    }

    /// How many bytes the input holds beyond rest(), as far as is known beforehand: the rest of
    /// a regular file, or 0 (a text, a pipe).
    std::uint64_t bytesBeyond() const noexcept;

    /// The line of the byte peek() gives.
    std::size_t byteLine() const noexcept { return line_; }

    /// Counts one more reading, on `line`; throws runfile::Error beyond the limit.
    void countReading(std::size_t line)
    {
        if (++readings_ > limits_.readings)
            tooManyReadings(line);
    }

    const Limits &limits() const noexcept { return limits_; }

private:
    /// Makes more bytes available after those at hand; false at the end of the file.
    bool fill();
    [[noreturn]] static void binaryData(std::size_t line);
    [[noreturn]] void lineTooLong() const;
    [[noreturn]] void tooManyReadings(std::size_t line) const;

    Limits limits_;
    std::FILE *file_ = nullptr;
    /// What a file's bytes are read into.
    std::string buffer_;
    /// The bytes at hand: all of a text, or the buffer.
    std::string_view window_;
    /// How far into window_ the reading has got.
    std::size_t at_ = 0;
    /// The bytes taken from the file so far, and whether it had more beyond the limit.
    std::uint64_t taken_ = 0;
    /// The size of a regular file, 0 for any other input.
    std::uint64_t fileBytes_ = 0;
    bool beyondLimit_ = false;
    /// The line of the byte at at_.
    std::size_t line_ = 1;
    std::size_t readings_ = 0;
};

/// A number of bytes as messages give it: "4 GiB", "1 MiB", or "100 bytes".
std::string sizeText(std::uint64_t bytes);

} // namespace runfile
