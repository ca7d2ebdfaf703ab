#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace runfile {

// What every line-based reader does with a line: cut it into fields and read numbers from them.

/// The fields of `line` between each `separator`, empty ones included.
std::vector<std::string_view> splitFields(std::string_view line, char separator);

/// `text` without the spaces and tabs at its ends.
std::string_view withoutBlanks(std::string_view text);

enum class NumberProblem { none, notANumber, outOfRange };

/// Reads the whole of `cell` as a number with std::from_chars, so that "." is the decimal point
/// whatever the locale; a "," counts as one too when `commaDecimal`.
NumberProblem readNumber(std::string_view cell, bool commaDecimal, double &value);

/// The number `cell` holds. Throws runfile::Error on `line`: "the WHAT is empty", "'TEXT' is
/// not a number" or "'TEXT' is out of the range of numbers".
double numberIn(std::string_view cell, const char *what, std::size_t line,
                bool commaDecimal = false);

} // namespace runfile
