/*
 * Turns doubles into text through std::to_chars, so the output is the same in any locale.
 */
#include "fit/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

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

std::string significantText(double value)
{
    if (!std::isfinite(value))
        return numberText(value);
    // Keeps eight significant digits: 1234.5 has floor(log10) 3, so 4 decimals. Zero is set apart
    // because its logarithm is minus infinity.
    const int digits =
        value == 0 ? 0 : 7 - static_cast<int>(std::floor(std::log10(std::abs(value))));
    std::string text = fixedText(value, std::max(0, digits));
    // Only zeros after a point may go: without this test 1200000000 would become 12.
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace fit
