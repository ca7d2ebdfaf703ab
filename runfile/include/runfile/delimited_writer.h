#pragma once

#include "fit/reading.h"

#include <string>
#include <string_view>

namespace runfile {

/// The header line of a run written as delimited text; parseRun skips it.
inline constexpr std::string_view delimitedHeader = "position,width,error";

/// One reading as a line of delimited text, without the line break: "37450,3.725,0.065", or
/// "37450,3.725" when it has no error. Each number is written in the shortest form that reads back
/// as the same double, so that parseRun gives back exactly this reading.
std::string delimitedLine(const fit::Reading &reading);

} // namespace runfile
