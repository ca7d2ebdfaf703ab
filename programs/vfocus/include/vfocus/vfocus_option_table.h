#pragma once

#include "cli/option_table.h"

namespace vfocus {

/// The window's options: none, for the shell's completion and the manual's test.
const cli::OptionTable &vfocusOptionTable();

} // namespace vfocus
