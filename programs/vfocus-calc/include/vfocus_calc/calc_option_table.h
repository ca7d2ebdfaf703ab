#pragma once

#include "cli/option_table.h"

namespace vfocus_calc {

/// vfocus-calc's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &calcOptionTable();

} // namespace vfocus_calc
