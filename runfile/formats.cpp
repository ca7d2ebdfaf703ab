#include "formats.h"

#include "readers.h"

#include <array>

namespace runfile {

namespace {

constexpr std::array formatTable{
    FormatReader{Format::ninaReport, sniffNinaReport, readNinaReport},
    FormatReader{Format::delimited, sniffDelimited, readDelimited},
};

} // namespace

std::span<const FormatReader> formats()
{
    return formatTable;
}

} // namespace runfile
