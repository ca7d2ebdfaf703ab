#pragma once

#include "cli/option_table.h"

namespace run_shell {

/// vfocus-run's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &runOptionTable();

} // namespace run_shell
