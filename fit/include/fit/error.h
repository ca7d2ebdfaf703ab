#pragma once

#include <cstddef>
#include <exception>
#include <string>

namespace fit {

/// A run that cannot be fitted, or a fit that cannot be made. The message says what is wrong and
/// what would help; line() names the reading it is about (0 for the whole run).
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

} // namespace fit
