#include "cli/width_option.h"

#include "cli/usage_error.h"

namespace cli {

measure::WidthKind widthKindFrom(const std::string &name)
{
    if (name == "hfr")
        return measure::WidthKind::hfr;
    if (name == "fwhm")
        return measure::WidthKind::fwhm;
    throw UsageError("unknown width '" + name + "': choose hfr or fwhm");
}

} // namespace cli
