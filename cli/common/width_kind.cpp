/*
 * Maps the two star widths to their command-line names and back, and builds the option that offers
 * them. An unknown name ends in a UsageError.
 */
#include "cli/width_kind.h"

#include "cli/usage_error.h"

#include <utility>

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

Option widthOption(std::string help)
{
    // Both the value text "hfr|fwhm" and the completion words are built from these two strings.
    const std::string hfr = widthKindName(WidthKind::hfr), fwhm = widthKindName(WidthKind::fwhm);
    return {.name = "--width",
            .value = hfr + "|" + fwhm,
            .help = std::move(help),
            .completion = Completion::words,
            .words = {hfr, fwhm}};
}

} // namespace cli
