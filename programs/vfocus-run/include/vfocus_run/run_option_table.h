#pragma once

#include "cli/option_table.h"

namespace vfocus_run {

/// vfocus-run's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &runOptionTable();

} // namespace vfocus_run
