/*
 * Converts between width kinds and their names, matched exactly and in lower case; widthKindName
 * gives "fwhm" for whatever is not hfr.
 */
#include "cli/width_kind.h"

#include "cli/usage_error.h"

namespace cli {

WidthKind widthKindFrom(const std::string &name)
{
    if (name == "hfr")
        return WidthKind::hfr;
    if (name == "fwhm")
        return WidthKind::fwhm;
    throw UsageError("unknown width '" + name + "': choose hfr or fwhm");
}

const char *widthKindName(WidthKind kind)
{
    return kind == WidthKind::hfr ? "hfr" : "fwhm";
}

} // namespace cli
