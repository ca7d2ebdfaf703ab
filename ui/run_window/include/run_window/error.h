#pragma once

#include <exception>
#include <string>

namespace runwindow {

/// What the run window cannot do as asked, such as open a run file together with frames. The
/// message is complete and names the file it is about.
class Error : public std::exception {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

} // namespace runwindow
