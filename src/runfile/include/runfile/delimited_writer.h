#pragma once

#include "fit/reading.h"

#include <string>

namespace runfile {

/// The header line of readings written as delimited text, without the line break:
/// "position,width,error", or "position,width" when they are written without errors. parseRun
/// skips it.
std::string delimitedHeader(bool withErrors);

/// One reading as a line of delimited text, without the line break: "37450,3.725,0.065";
/// "37450,3.725," for a reading without an error among readings written with errors, since
/// every line has the first line's columns; "37450,3.725" without errors. Each number is written
/// in the shortest form that reads back as the same double, so that parseRun gives back exactly
/// this reading.
std::string delimitedLine(const fit::Reading &reading, bool withErrors);

} // namespace runfile
