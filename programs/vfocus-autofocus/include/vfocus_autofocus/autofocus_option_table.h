#pragma once

#include "cli/option_table.h"

namespace vfocus_autofocus {

/// vfocus-autofocus's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &autofocusOptionTable();

} // namespace vfocus_autofocus
