#pragma once

#include "cli/option_table.h"

namespace cli {

/// vfocus-calc's options, for its parser, its --help and the shell's completion.
const OptionTable &calcOptionTable();

} // namespace cli
