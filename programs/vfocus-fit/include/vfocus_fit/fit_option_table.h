#pragma once

#include "cli/option_table.h"

#include <string>
#include <vector>

namespace vfocus_fit {

/// vfocus-fit's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &fitOptionTable();

/// The names --model takes: each model's, and "all".
std::vector<std::string> fitModelChoices();

} // namespace vfocus_fit
