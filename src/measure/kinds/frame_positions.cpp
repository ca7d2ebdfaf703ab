/*
 * Settles a frame's focuser position from the given list, the header or the file name, the first
 * that applies. positionsFrom turns the list's text into the numbers that framePosition picks from
 * by the frame's index. A frame without a position comes back with the reason as text, not as an
 * exception.
 */
#include "measure/frame_positions.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace measure {

namespace {

std::string shortest(double value)
{
    char text[32] = {};
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

const char *noHeaderPosition = "no focuser position: the header has no FOCUSPOS or FOCPOS";

} // namespace

std::optional<std::vector<double>> positionsFrom(const std::string &text)
{
    std::vector<double> positions;
    std::size_t at = 0;
    for (;;) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        double value = 0;
        const char *first = text.data() + at;
        const char *last = text.data() + comma;
        const auto [stop, error] = std::from_chars(first, last, value);
        // An empty value is refused, so "" and "1,2," give nothing. from_chars skips no spaces,
        // which refuses "1, 2", but it does read "inf" and "nan", hence the isfinite test.
        if (first == last || error != std::errc() || stop != last || !std::isfinite(value))
            return std::nullopt;
        positions.push_back(value);
        if (comma == text.size())
            return positions;
        at = comma + 1;
    }
}

FramePosition framePosition(const PositionSources &sources, std::size_t index,
                            const std::string &file, std::optional<double> header)
{
    if (sources.given)
        return {.position = (*sources.given)[index]};
    if (!sources.fromName) {
        if (header)
            return {.position = header};
        return {.problem = noHeaderPosition,
                .hint = "give every frame's position with --positions P1,P2,... or take it from "
                        "the file names with --position-from-name REGEX"};
    }
    const NameMatch name = sources.fromName->of(file);
    if (header) {
        // The values are compared exactly, and a name whose text is not a number has no value,
        // which differs from the header's and so warns too.
        if (name.text && name.value != header)
            return {.position = header,
                    .warning = "the header's position " + shortest(*header) + " and the name's '" +
                               *name.text + "' disagree; the header's is taken"};
        return {.position = header};
    }
    if (!name.text)
        return {.problem = std::string(noHeaderPosition) +
                           ", and the file name does not match --position-from-name's pattern '" +
                           sources.fromName->pattern() + "'"};
    if (!name.value)
        return {.problem = std::string(noHeaderPosition) + ", and what the file name gives, '" +
                           *name.text +
                           "' (the first group of --position-from-name's pattern), is not a "
                           "number"};
    return {.position = name.value};
}

} // namespace measure
