#pragma once

#include <string>
#include <string_view>

namespace plot {

/// A file name or typed text as the plot's messages quote it: 'run.jpg'. Appended piece by
/// piece: GCC 12 warns of overlapping copies (-Wrestrict, a false positive) when "'" + string
/// is inlined in an optimised build.
inline std::string quotedForMessage(std::string_view text)
{
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted.append("'").append(text).append("'");
    return quoted;
}

} // namespace plot
