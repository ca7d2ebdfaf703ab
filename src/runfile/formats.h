#pragma once

#include "input.h"
#include "runfile/run_file.h"

#include <span>
#include <string_view>

namespace runfile {

/// One format a run file can be in: how its content is recognised and how it is read. A new
/// format is a reader of its own and one row of formats().
struct FormatReader {
    Format format;
    /// How messages name a file in it: "an Ekos Analyze log".
    const char *name;
    /// Whether the content, from its first line that is not blank on, is in this format: the
    /// first 64 KiB of it, or all of a shorter file.
    bool (*sniff)(std::string_view content);
    /// Reads the rest of the input, from that line on.
    RunLog (*read)(Input &input);
    /// Whether its runs carry readings, rather than only their program's results.
    bool hasReadings = true;
};

/// Every format, in the order they are tried; the last takes whatever the others leave.
std::span<const FormatReader> formats();

const FormatReader &formatReader(Format format);

} // namespace runfile
