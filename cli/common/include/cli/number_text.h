#pragma once

#include <optional>
#include <string>

namespace cli {

/// `value` with `decimals` digits after the point ("." in every locale).
std::string fixedText(double value, int decimals);
/// The shortest text that reads back as `value`.
std::string shortestText(double value);

/// The decimals that show `sigma` to two significant figures, up to six; nothing when sigma is
/// unknown or rounds to zero at six, and the values are then shown to eight figures.
std::optional<int> sigmaDecimals(double sigma);
/// `value` with `decimals` digits after the point, or to eight significant figures for none.
std::string shownText(double value, std::optional<int> decimals);

/// `value ± sigma` with sigma to two significant figures and value to the same decimal place;
/// "value ± 0" for a sigma too small to show, and "value (sigma unknown)" for none, the value
/// then to eight significant figures.
std::string valueWithSigma(double value, double sigma);

} // namespace cli
