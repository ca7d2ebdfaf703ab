/*
 * Writes a value with its uncertainty, both cut at the decimal place of sigma's second digit;
 * where sigma gives no such place, the value falls back to fit::significantText.
 */
#include "report/sigma_text.h"

#include "fit/number_text.h"

#include <algorithm>
#include <cmath>

namespace report {

std::optional<SigmaPrecision> sigmaPrecision(double value, double sigma)
{
    const double resolution = 4 * (std::nextafter(std::abs(value), INFINITY) - std::abs(value));
    // The comparison is negated so that a NaN resolution, from a value that is not finite, ends
    // here too.
    if (!std::isfinite(sigma) || !(sigma > resolution))
        return std::nullopt;
    auto exponent = static_cast<int>(std::floor(std::log10(sigma)));
    // Two digits of sigma: the rounding may carry into a third (9.96 is 10).
    if (std::round(sigma / std::pow(10.0, exponent - 1)) >= 100)
        ++exponent;
    const double place = std::pow(10.0, exponent - 1);
    // Sigma 0.0996 rounds to 100 thousandths, so the place becomes 0.01: two decimals and a sigma
    // of 0.10.
    return SigmaPrecision{std::max(0, 1 - exponent), std::round(sigma / place) * place};
}

std::string shownText(double value, const std::optional<SigmaPrecision> &precision)
{
    return precision ? fit::fixedText(value, precision->decimals) : fit::significantText(value);
}

std::string valueWithSigma(double value, double sigma)
{
    const std::optional<SigmaPrecision> precision = sigmaPrecision(value, sigma);
    if (precision)
        return shownText(value, precision) + " ± " +
               fit::fixedText(precision->sigma, precision->decimals);
    return fit::significantText(value) + (std::isfinite(sigma) ? " ± 0" : " (sigma unknown)");
}

} // namespace report
