#pragma once

#include "cli/option_table.h"

#include <string>
#include <vector>

namespace cli {

/// vfocus-fit's options, for its parser, its --help and the shell's completion.
const OptionTable &fitOptionTable();

/// The names --model takes: each model's, and "all".
std::vector<std::string> fitModelChoices();

} // namespace cli
