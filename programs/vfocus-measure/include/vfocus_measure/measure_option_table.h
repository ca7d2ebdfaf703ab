#pragma once

#include "cli/option_table.h"

namespace cli {

/// vfocus-measure's options, for its parser, its --help and the shell's completion.
const OptionTable &measureOptionTable();

} // namespace cli
