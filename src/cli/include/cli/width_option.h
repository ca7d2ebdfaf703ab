#pragma once

#include "cli/option_table.h"
#include "measure/width_kind.h"

#include <string>

namespace cli {

/// The kind --width names, "hfr" or "fwhm". Throws UsageError for any other name.
measure::WidthKind widthKindFrom(const std::string &name);

/// --width hfr|fwhm, with the program's help.
Option widthOption(std::string help);

} // namespace cli
