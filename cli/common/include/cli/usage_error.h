#pragma once

#include <exception>
#include <string>

namespace cli {

/// A command line the program cannot run: an unknown or repeated option, a missing value, a value
/// that cannot be used, the wrong number of operands. The message is complete and without the
/// program's name; the program prints it before its synopsis and exits with status 2.
class UsageError : public std::exception {
public:
    explicit UsageError(std::string message) : message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace cli
