#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <utility>

// Each library throws a type of its own, so that a caller tells the libraries' errors apart by
// their types; these are what those types are made of.

namespace errors {

/// An error whose message is complete: what is wrong and, where it helps, what to do.
class MessageError : public std::exception {
public:
    explicit MessageError(std::string message) : message_(std::move(message)) {}

    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

/// A MessageError about one line of the input; line() is 0 when it is about the whole input.
class LineError : public MessageError {
public:
    explicit LineError(std::string message, std::size_t line = 0)
        : MessageError(std::move(message)), line_(line)
    {
    }

    std::size_t line() const noexcept { return line_; }

private:
    std::size_t line_;
};

} // namespace errors
