#pragma once

#include <string>
#include <string_view>

namespace plot {

/// A file name or typed text as the plot's messages quote it: 'run.jpg'.
inline std::string quotedForMessage(std::string_view text)
{
    return "'" + std::string(text) + "'";
}

} // namespace plot
