#pragma once

#include <exception>
#include <string>

namespace measure {

/// A frame that cannot be read or measured. what() is "FILE: what is wrong"; file() and
/// message() give the two parts.
class Error : public std::exception {
public:
    Error(std::string file, std::string message)
        : file_(std::move(file)), message_(std::move(message)), text_(file_ + ": " + message_)
    {
    }

    const std::string &file() const noexcept { return file_; }
    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return text_.c_str(); }

private:
    std::string file_;
    std::string message_;
    std::string text_;
};

} // namespace measure
