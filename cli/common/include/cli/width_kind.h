#pragma once

#include "cli/option_table.h"

#include <string>

namespace cli {

/// The star width a run of frames is made of.
enum class WidthKind { hfr, fwhm };

/// The kind --width names, "hfr" or "fwhm". Throws UsageError for any other name.
WidthKind widthKindFrom(const std::string &name);
const char *widthKindName(WidthKind kind);

/// --width hfr|fwhm, with the program's help.
Option widthOption(std::string help);

} // namespace cli
