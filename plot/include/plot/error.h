#pragma once

#include <exception>
#include <string>

namespace plot {

/// Why a plot could not be made: a bad file name or size, a figure that cannot be drawn, or a
/// file that cannot be written. The message is complete and names the file where there is one.
class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace plot
