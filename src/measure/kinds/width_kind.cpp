/*
 * Gives a width kind's text; any value but hfr reads "fwhm".
 */
#include "measure/width_kind.h"

namespace measure {

const char *widthKindName(WidthKind kind) noexcept
{
    return kind == WidthKind::hfr ? "hfr" : "fwhm";
}

} // namespace measure
