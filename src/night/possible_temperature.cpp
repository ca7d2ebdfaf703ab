/*
 * Accepts temperatures from -100 to 100 °C, both ends included, and words the message for the
 * others from the same two constants, so check and text agree.
 */
#include "possible_temperature.h"

#include "fit/number_text.h"

namespace night {
namespace {

constexpr double coldest = -100, warmest = 100; // °C

} // namespace

bool isPossibleTemperature(double celsius) noexcept
{
    return celsius >= coldest && celsius <= warmest;
}

std::string impossibleTemperatureText(double celsius)
{
    return fit::numberText(celsius) + " °C, impossible for a focuser (outside " +
           fit::numberText(coldest) + " to " + fit::numberText(warmest) + " °C)";
}

} // namespace night
