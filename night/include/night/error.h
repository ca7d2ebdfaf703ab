#pragma once

#include <exception>
#include <string>

namespace night {

/// Runs the night's fit cannot use, or a reference filter none of them was made in. The message
/// says what is wrong and what would help.
class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace night
