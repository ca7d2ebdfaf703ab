/*
 * Checks the text of a plot request before any drawing starts. plotFormat decides by the name's
 * ending alone and never looks at the file, while parseSize splits a size into two numbers and
 * checks each. Neither keeps state, and both refuse bad input by throwing Error with the input
 * quoted in full.
 */
#include "plot/plot_format.h"

#include "plot/plot_error.h"
#include "plot/quoted.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace plot {
namespace {

// `lowerEnding` in lower case; ASCII only, whatever the locale.
bool endsWithIgnoringCase(std::string_view text, std::string_view lowerEnding)
{
    // A shorter text must leave here: the subtraction below is unsigned and would wrap.
    if (text.size() < lowerEnding.size())
        return false;
    const std::string_view end = text.substr(text.size() - lowerEnding.size());
    return std::equal(end.begin(), end.end(), lowerEnding.begin(), [](char got, char wanted) {
        return (got >= 'A' && got <= 'Z' ? static_cast<char>(got - 'A' + 'a') : got) == wanted;
    });
}

} // namespace

Format plotFormat(std::string_view path)
{
    if (endsWithIgnoringCase(path, ".svg"))
        return Format::Svg;
    if (endsWithIgnoringCase(path, ".png"))
        return Format::Png;
    throw Error("the plot file " + quotedForMessage(path) + " must end in .svg or .png");
}

Size parseSize(std::string_view text)
{
    const auto fail = [&]() {
        return Error("the plot size " + quotedForMessage(text) +
                     " is not WIDTHxHEIGHT with each side from " + std::to_string(minSide) +
                     " to " + std::to_string(maxSide) + " pixels");
    };
    const std::size_t cross = text.find_first_of("xX");
    if (cross == std::string_view::npos)
        throw fail();
    // The split is at the first cross, so in "1200x800x600" the second side is "800x600";
    // from_chars stops at its "x" and the check on `end` refuses it. A "+" or a number too large
    // for int fails as well.
    const auto readSide = [&](std::string_view digits) {
        int side = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), side);
        // from_chars takes a leading "-"; a side is digits only.
        if (digits.empty() || digits.front() == '-' || error != std::errc() ||
            end != digits.data() + digits.size() || !isPlotSide(side))
            throw fail();
        return side;
    };
    return Size{readSide(text.substr(0, cross)), readSide(text.substr(cross + 1))};
}

} // namespace plot
