#include "fit/number_text.h"

#include <charconv>

namespace fit {

std::string numberText(double value)
{
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string fixedText(double value, int decimals)
{
    // Large enough for the 309 digits of the largest double in fixed notation.
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

} // namespace fit
