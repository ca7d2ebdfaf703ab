#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace runfile {

/// A run file that cannot be read: the message says what is wrong and what would help; line()
/// is the line it is on, 0 when it is about the whole file.
class Error : public std::exception {
public:
    explicit Error(std::string message, std::size_t line = 0)
        : message_(std::move(message)), line_(line)
    {
    }

    const std::string &message() const noexcept { return message_; }
    std::size_t line() const noexcept { return line_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
    std::size_t line_;
};

} // namespace runfile
