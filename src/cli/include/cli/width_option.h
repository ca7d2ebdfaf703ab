#pragma once

#include "measure/width_kind.h"

#include <string>

namespace cli {

/// The kind --width names, "hfr" or "fwhm". Throws UsageError for any other name.
measure::WidthKind widthKindFrom(const std::string &name);

} // namespace cli
