#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

namespace focus {

/// The base of every error this program reports to the user, carrying its message text. The
/// message is the error's own words; those who show it add the closing full stop (see
/// withClosingFullStop), and the error box also shortens a long quoted text and shows control
/// characters as symbols.
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : message_(std::move(message)) {}

    /// The message text, without the full stop that is added when it is shown.
    const std::string &message() const noexcept { return message_; }
    const char *what() const noexcept override { return message_.c_str(); }

    /// The class name, for machine-readable reports ("EConvertError", ...).
    virtual const char *kind() const noexcept { return "Exception"; }

private:
    std::string message_;
};

/// A field's text is not a number of the required form.
class EConvertError : public Exception {
public:
    using Exception::Exception;
    const char *kind() const noexcept override { return "EConvertError"; }

    /// The field's text that the message quotes, as a view into message(), so that its place
    /// there is known too; none for an error made from a message alone.
    std::optional<std::string_view> quotedText() const noexcept
    {
        if (!quotes_)
            return std::nullopt;
        return std::string_view(message()).substr(quoteStart_, quoteSize_);
    }

private:
    friend EConvertError notAValidValue(std::string_view text, std::string_view valueKind);

    EConvertError(std::string message, std::size_t quoteStart, std::size_t quoteSize)
        : Exception(std::move(message)), quoteStart_(quoteStart), quoteSize_(quoteSize),
          quotes_(true)
    {
    }

    std::size_t quoteStart_ = 0;
    std::size_t quoteSize_ = 0;
    bool quotes_ = false;
};

/// The error for a text that is not a number of the required form, naming the whole text:
/// "'12.5' is not a valid integer value". `valueKind` is "integer" or "floating point".
inline EConvertError notAValidValue(std::string_view text, std::string_view valueKind)
{
    std::string message;
    message.reserve(text.size() + valueKind.size() + 24);
    message.append("'").append(text).append("' is not a valid ").append(valueKind).append(" value");
    return EConvertError(std::move(message), 1, text.size());
}

/// Floating-point division of a non-zero value by zero.
class EZeroDivide : public Exception {
public:
    EZeroDivide() : Exception("Floating point division by zero") {}
    const char *kind() const noexcept override { return "EZeroDivide"; }
};

/// Floating-point operation without a defined result (0 / 0).
class EInvalidOp : public Exception {
public:
    EInvalidOp() : Exception("Invalid floating point operation") {}
    const char *kind() const noexcept override { return "EInvalidOp"; }
};

/// A value rounded to double exceeds the double range.
class EOverflow : public Exception {
public:
    EOverflow() : Exception("Floating point overflow") {}
    const char *kind() const noexcept override { return "EOverflow"; }
};

/// A result that cannot be shown as a 32-bit whole number.
class ERangeError : public Exception {
public:
    using Exception::Exception;
    const char *kind() const noexcept override { return "ERangeError"; }
};

} // namespace focus
