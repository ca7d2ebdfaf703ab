#pragma once

#include <string>

namespace night {

/// Whether a focuser can be at `celsius`: one is never beyond -100 to 100 °C, and a reading
/// there is a sensor's fault or a field misread. NaN is not possible.
bool isPossibleTemperature(double celsius) noexcept;

/// "1e+300 °C, impossible for a focuser (outside -100 to 100 °C)", for a temperature that is
/// not possible but finite.
std::string impossibleTemperatureText(double celsius);

} // namespace night
