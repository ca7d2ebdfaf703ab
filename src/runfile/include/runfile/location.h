#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace runfile {

/// A message about a run file as a user reads it: "run.csv:4: 'abc' is not a number", or
/// "run.csv: the file is empty" when it is about no line (line 0).
std::string located(std::string_view source, std::size_t line, std::string_view message);

/// What messages call standard input.
inline constexpr std::string_view standardInputName = "<stdin>";

} // namespace runfile
