#include "report/sigma_text.h"

#include "fit/number_text.h"

#include <algorithm>
#include <cmath>

namespace report {

std::optional<SigmaPrecision> sigmaPrecision(double value, double sigma)
{
    const double resolution = 4 * (std::nextafter(std::abs(value), INFINITY) - std::abs(value));
    if (!std::isfinite(sigma) || !(sigma > resolution))
        return std::nullopt;
    auto exponent = static_cast<int>(std::floor(std::log10(sigma)));
    // Two digits of sigma: the rounding may carry into a third (9.96 is 10).
    if (std::round(sigma / std::pow(10.0, exponent - 1)) >= 100)
        ++exponent;
    const double place = std::pow(10.0, exponent - 1);
    return SigmaPrecision{std::max(0, 1 - exponent), std::round(sigma / place) * place};
}

namespace {

using fit::fixedText;

std::string withoutSigma(double value)
{
    const int digits =
        value == 0 ? 0 : 7 - static_cast<int>(std::floor(std::log10(std::abs(value))));
    std::string text = fixedText(value, std::max(0, digits));
    if (text.find('.') != std::string::npos) {
        text.erase(text.find_last_not_of('0') + 1);
        if (text.back() == '.')
            text.pop_back();
    }
    return text;
}

} // namespace

std::string shownText(double value, const std::optional<SigmaPrecision> &precision)
{
    return precision ? fit::fixedText(value, precision->decimals) : withoutSigma(value);
}

std::string valueWithSigma(double value, double sigma)
{
    const std::optional<SigmaPrecision> precision = sigmaPrecision(value, sigma);
    if (precision)
        return shownText(value, precision) + " ± " +
               fit::fixedText(precision->sigma, precision->decimals);
    return withoutSigma(value) + (std::isfinite(sigma) ? " ± 0" : " (sigma unknown)");
}

} // namespace report
