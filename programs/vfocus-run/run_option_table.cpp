/*
 * Builds the option table on the first call and returns that same object ever after, so pointers
 * to its entries stay good between calls.
 */
#include "vfocus_run/run_option_table.h"

#include "cli/position_options.h"

namespace vfocus_run {

const cli::OptionTable &runOptionTable()
{
    static const cli::OptionTable table{
        .program = "vfocus-run",
        .options = {cli::positionFromNameOption(), cli::helpOption(), cli::versionOption(),
                    cli::endOfOptions("end the options; every later argument is a file, a folder "
                                      "or a frame")},
        .operands = cli::Completion::files,
        .helpColumn = 15};
    return table;
}

} // namespace vfocus_run
