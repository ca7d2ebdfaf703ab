/*
 * Defines the two options that give focuser positions, turns their values into numbers or a name
 * pattern, and checks the result. A value that cannot be used and a conflict between the options
 * both end in UsageError. checkPositionSources comes last, since it needs the parsed values and
 * the number of frames.
 */
#include "cli/position_options.h"

#include "cli/usage_error.h"

namespace cli {

Option positionsOption()
{
    return {.name = "--positions",
            .value = "P1,P2,...",
            .help = "the frames' focuser positions, one a frame, in place of the\n"
                    "headers'"};
}

Option positionFromNameOption()
{
    return {.name = "--position-from-name",
            .value = "REGEX",
            .help = "a frame whose header has no position takes the first group of\n"
                    "REGEX (ECMAScript, at most 256 characters) where it first matches\n"
                    "the frame's file name, as in '_(-?\\d+)\\.fits'; a header and a\n"
                    "name that disagree are warned of, and the header's is taken"};
}

std::vector<double> givenPositionsFrom(const std::string &value)
{
    std::optional<std::vector<double>> positions = measure::positionsFrom(value);
    if (!positions)
        throw UsageError("--positions takes numbers separated by commas, not '" + value + "'");
    return std::move(*positions);
}

measure::NamePosition namePositionFrom(const std::string &pattern)
{
    // The measure library's error is rethrown with its message unchanged, so that a bad pattern is
    // reported like any other usage error.
    try {
        return measure::NamePosition(pattern);
    } catch (const measure::NamePatternError &error) {
        throw UsageError(error.message());
    }
}

void checkPositionSources(const measure::PositionSources &sources, std::size_t frames)
{
    if (sources.given && sources.fromName)
        throw UsageError("--positions and --position-from-name cannot be given together: give "
                         "the positions one way");
    // Three positions for four frames are refused, as are five: no frame goes without a position
    // and none is left over. With neither option given, both checks pass.
    if (sources.given && sources.given->size() != frames)
        throw UsageError("--positions gives " + std::to_string(sources.given->size()) +
                         " positions for " + std::to_string(frames) + " frames; give one a frame");
}

} // namespace cli
