/*
 * Keeps the table that ties each format to its sniffing and reading functions. The table is
 * constant and static, so the span and references handed out stay valid.
 */
#include "formats.h"

#include "readers.h"

#include <algorithm>
#include <array>

namespace runfile {

namespace {

constexpr std::array formatTable{
    FormatReader{Format::ninaReport, "a N.I.N.A. autofocus report", sniffNinaReport,
                 readNinaReport},
    FormatReader{Format::ekosAnalyze, "an Ekos Analyze log", sniffEkosAnalyze, readEkosAnalyze},
    FormatReader{Format::kstarsFocusLog, "a KStars focus log", sniffKStarsFocusLog,
                 readKStarsFocusLog, false},
    FormatReader{Format::ccdcielLog, "a CCDciel log", sniffCcdcielLog, readCcdcielLog},
    FormatReader{Format::delimited, "a file of readings", sniffDelimited, readDelimited},
};

} // namespace

std::span<const FormatReader> formats()
{
    return formatTable;
}

// The search result is dereferenced without a check against the end, so every Format value must
// have a row in the table.
const FormatReader &formatReader(Format format)
{
    return *std::find_if(formatTable.begin(), formatTable.end(),
                         [format](const FormatReader &row) { return row.format == format; });
}

} // namespace runfile
