#pragma once

#include "runfile/run_file.h"

#include <string>
#include <string_view>

namespace runfile {

RunFile parseDelimited(std::string_view text);
RunFile parseNinaReport(std::string_view text);

/// A text as messages quote it: in single quotes (or `quote`), long ones cut short.
std::string inQuotes(std::string_view text, char quote = '\'');

} // namespace runfile
