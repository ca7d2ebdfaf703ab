#pragma once

#include <optional>
#include <string>

namespace report {

/// How a value ± sigma is shown: sigma rounded to two significant digits, and the value to the
/// same decimal place, which puts it within a twentieth of sigma of itself; where sigma is ten
/// or more, both to whole units.
struct SigmaPrecision {
    int decimals = 0;
    double sigma = 0; ///< sigma so rounded
};

/// Nothing when sigma is unknown, or so small beside the value (a few units in its last place)
/// that it is rounding, not a spread.
std::optional<SigmaPrecision> sigmaPrecision(double value, double sigma);
/// `value` to `precision`'s decimal place, or without one in fixed notation to eight
/// significant digits, without trailing zeros.
std::string shownText(double value, const std::optional<SigmaPrecision> &precision);

/// `value ± sigma` in fixed notation, sigma to two significant digits and value to the same
/// decimal place (whole units where sigma is ten or more); "value ± 0" for a sigma within a few
/// units of the value's last place, and "value (sigma unknown)" for none, the value then to
/// eight significant digits.
std::string valueWithSigma(double value, double sigma);

} // namespace report
