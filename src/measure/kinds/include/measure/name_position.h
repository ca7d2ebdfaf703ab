#pragma once

#include "errors/message_error.h"

#include <cstddef>
#include <optional>
#include <regex>
#include <string>

namespace measure {

/// A pattern --position-from-name cannot take; the message says why.
class NamePatternError : public errors::MessageError {
public:
    using MessageError::MessageError;
};

/// What a frame's file name gives as its focuser position.
struct NameMatch {
    /// The first group as it stands in the name; nothing when the pattern does not match or
    /// its first group takes no part in the match.
    std::optional<std::string> text;
    /// The group's text as a number, when it is one.
    std::optional<double> value;
};

/// A frame's focuser position from its file name, as capture programs write it there
/// (--position-from-name REGEX): the first group of the pattern's first match in the name's
/// last component (ECMAScript syntax, searched anywhere in it).
class NamePosition {
public:
    /// The longest pattern, and the longest name looked at: the pattern comes from outside, and
    /// its matching time grows with both.
    static constexpr std::size_t longestPattern = 256;
    static constexpr std::size_t longestName = 255;

    /// Throws NamePatternError for a pattern that is no regular expression, has no group, has
    /// back-references (which only an exponential search can match) or is too long.
    explicit NamePosition(const std::string &pattern);

    /// What the name of the file at `path` gives; a name longer than longestName gives
    /// nothing.
    NameMatch of(const std::string &path) const;

    const std::string &pattern() const noexcept { return pattern_; }

private:
    std::string pattern_;
    std::regex regex_;
};

} // namespace measure
