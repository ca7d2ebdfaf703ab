#include "vfocus/vfocus_option_table.h"

namespace vfocus {

const cli::OptionTable &vfocusOptionTable()
{
    // The window ignores its arguments, Qt's own options among them: nothing is offered.
    static const cli::OptionTable table{
        .program = "vfocus", .options = {}, .operands = cli::Completion::nothing};
    return table;
}

} // namespace vfocus
