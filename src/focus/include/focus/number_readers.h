#pragma once

#include <cstdint>
#include <string_view>

namespace focus {

/// Reads a position: optional leading spaces, an optional sign, decimal digits and nothing after
/// them, between -2147483647 and 2147483647. Throws EConvertError naming the whole text.
std::int32_t ReadPosition(std::string_view text);

/// Reads a width: optional leading spaces, an optional sign, digits with at most one
/// `decimalSeparator` (the separator alone reads as 0), an optional exponent ("e" or "E", a
/// sign, digits), optional trailing spaces. The decimal value is rounded correctly to the
/// extended format and then to double. Throws EConvertError naming the whole text when the form
/// is wrong or the value is beyond the extended range, EOverflow when it is beyond the double
/// range. `decimalSeparator` is one character, in UTF-8.
double ReadWidth(std::string_view text, std::string_view decimalSeparator);

} // namespace focus
