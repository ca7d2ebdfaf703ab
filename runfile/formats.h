#pragma once

#include "runfile/run_file.h"

#include <span>
#include <string_view>

namespace runfile {

/// One format a run file can be in: how its content is recognised and how it is read. A new
/// format is a reader of its own and one row of formats().
struct FormatReader {
    Format format;
    /// Whether the content, from its first line that is not blank on, is in this format.
    bool (*sniff)(std::string_view content);
    RunFile (*read)(std::string_view text);
};

/// Every format, in the order they are tried; the last takes whatever the others leave.
std::span<const FormatReader> formats();

} // namespace runfile
