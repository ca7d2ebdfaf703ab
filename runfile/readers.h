#pragma once

#include "runfile/run_file.h"

#include <string>
#include <string_view>

namespace runfile {

// Each format's reader and how its content is recognised (see formats.h).
bool sniffDelimited(std::string_view content);
RunFile parseDelimited(std::string_view text);
bool sniffNinaReport(std::string_view content);
RunFile parseNinaReport(std::string_view text);

/// A text as messages quote it: in single quotes (or `quote`), long ones cut short.
std::string inQuotes(std::string_view text, char quote = '\'');

} // namespace runfile
