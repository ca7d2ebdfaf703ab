#pragma once

#include "cli/option_table.h"

#include <span>
#include <string>

namespace cli {

/// The bash completion script of the programs with these tables, one function a program,
/// registered for its name: after a word that ends the command line (an option that exits, or
/// "--" before an operand) only operands are completed, an option's value as its table says,
/// a word starting with "-" as one of the options, and any other word as an operand.
std::string bashCompletion(std::span<const OptionTable *const> tables);

} // namespace cli
