#pragma once

#include "cli/option_table.h"

namespace vfocus_measure {

/// vfocus-measure's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &measureOptionTable();

} // namespace vfocus_measure
