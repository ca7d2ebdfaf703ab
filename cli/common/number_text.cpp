/*
 * Turns doubles into text with std::to_chars, so the stream or C locale has no influence. The
 * number of decimals is derived from sigma once and then applied to value and sigma alike, so both
 * end at the same decimal place.
 */
#include "cli/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace cli {

std::string fixedText(double value, int decimals)
{
    // Fixed notation spells out up to 309 digits before the point, which rules out a small buffer.
    char text[400];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
    return std::string(text, end);
}

std::string shortestText(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::optional<int> sigmaDecimals(double sigma)
{
    if (!std::isfinite(sigma) || sigma < 5e-7)
        return std::nullopt;
    // For 0.0123 the floored logarithm is -2, giving 3 decimals and "0.012"; for 250 the result -1
    // is clamped to 0.
    return std::clamp(1 - static_cast<int>(std::floor(std::log10(sigma))), 0, 6);
}

std::string shownText(double value, std::optional<int> decimals)
{
    if (decimals)
        return fixedText(value, *decimals);
    char text[32];
    const auto end =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 8).ptr;
    return std::string(text, end);
}

std::string valueWithSigma(double value, double sigma)
{
    const std::optional<int> decimals = sigmaDecimals(sigma);
    if (decimals)
        return shownText(value, decimals) + " ± " + shownText(sigma, decimals);
    return shownText(value, decimals) + (std::isfinite(sigma) ? " ± 0" : " (sigma unknown)");
}

} // namespace cli
