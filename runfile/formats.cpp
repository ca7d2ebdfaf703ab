/*
 * Lists the run file formats in the order they are tried.
 */
#include "formats.h"

#include "readers.h"

#include <array>

namespace runfile {

namespace {

// sniffDelimited accepts any content, so its row must stay last.
constexpr std::array formatTable{
    FormatReader{Format::ninaReport, sniffNinaReport, parseNinaReport},
    FormatReader{Format::delimited, sniffDelimited, parseDelimited},
};

} // namespace

std::span<const FormatReader> formats()
{
    return formatTable;
}

} // namespace runfile
