// The pattern is outside input, so its matching is bounded: libstdc++'s polynomial mode
// matches by a breadth-first walk of the automaton (no back-references), whose time grows with
// the pattern's and the name's lengths multiplied, never exponentially as a backtracking
// search's does on a pattern like (a+)+b (see __polynomial in <bits/regex_constants.h>); and
// both lengths are bounded.

#include "measure/name_position.h"

#include <charconv>
#include <cmath>
#include <string_view>

#ifndef __GLIBCXX__
#error "the position from a file name needs libstdc++'s polynomial regular expressions"
#endif

namespace measure {

namespace {

std::regex compiled(const std::string &pattern)
{
    if (pattern.size() > NamePosition::longestPattern)
        throw NamePatternError("--position-from-name takes a pattern of at most " +
                               std::to_string(NamePosition::longestPattern) + " characters, not " +
                               std::to_string(pattern.size()));
    try {
        return std::regex(pattern, std::regex::ECMAScript | std::regex_constants::__polynomial);
    } catch (const std::regex_error &error) {
        const std::string why =
            error.code() == std::regex_constants::error_complexity
                ? "it has a back-reference, which a name's position needs not and which could "
                  "take unbounded time"
            : error.code() == std::regex_constants::error_space
                ? "it is too large to compile (its repeat counts are too large)"
                : error.what();
        throw NamePatternError("--position-from-name's pattern '" + pattern +
                               "' is not a regular expression it can use: " + why);
    }
}

std::optional<double> numberIn(std::string_view text)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || stop != text.data() + text.size() ||
        !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

NamePosition::NamePosition(const std::string &pattern)
    : pattern_(pattern), regex_(compiled(pattern))
{
    if (regex_.mark_count() == 0)
        throw NamePatternError("--position-from-name's pattern '" + pattern +
                               "' has no group: put the position's digits in parentheses, as "
                               "in '_(\\d+)\\.fits'");
}

NameMatch NamePosition::of(const std::string &path) const
{
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.size() > longestName)
        return {};
    std::smatch match;
    if (!std::regex_search(name, match, regex_) || !match[1].matched)
        return {};
    NameMatch found;
    found.text = match[1].str();
    found.value = numberIn(*found.text);
    return found;
}

} // namespace measure
