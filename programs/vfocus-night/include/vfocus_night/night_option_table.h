#pragma once

#include "cli/option_table.h"

#include <string>

namespace vfocus_night {

/// vfocus-night's options, for its parser, its --help and the shell's completion.
const cli::OptionTable &nightOptionTable();

/// The models --model takes, "v, trend, hyperbola or parabola" with `between` and `last`.
std::string nightModelNames(const std::string &between, const std::string &last);

} // namespace vfocus_night
