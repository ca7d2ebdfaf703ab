/*
 * Defines the --width option and turns its value into a measure::WidthKind, refusing other names
 * with UsageError.
 */
#include "cli/width_option.h"

#include "cli/usage_error.h"

#include <utility>

namespace cli {

measure::WidthKind widthKindFrom(const std::string &name)
{
    if (name == "hfr")
        return measure::WidthKind::hfr;
    if (name == "fwhm")
        return measure::WidthKind::fwhm;
    throw UsageError("unknown width '" + name + "': choose hfr or fwhm");
}

Option widthOption(std::string help)
{
    // The help's value and the completion words come from widthKindName, while widthKindFrom
    // compares with literals: a kind added or renamed has to be changed in both.
    const std::string hfr = measure::widthKindName(measure::WidthKind::hfr);
    const std::string fwhm = measure::widthKindName(measure::WidthKind::fwhm);
    return {.name = "--width",
            .value = hfr + "|" + fwhm,
            .help = std::move(help),
            .completion = Completion::words,
            .words = {hfr, fwhm}};
}

} // namespace cli
