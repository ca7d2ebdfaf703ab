/*
 * Holds vfocus-calc's options as one constant table that gives each option its help text and turns
 * completion off for the readings.
 */
#include "vfocus_calc/calc_option_table.h"

namespace vfocus_calc {

const cli::OptionTable &calcOptionTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid and later calls get the same object.
    static const cli::OptionTable table{
        .program = "vfocus-calc",
        .options = {cli::jsonOption(
                        "print the result, or what went wrong, as one JSON object on stdout"),
                    {.name = "--check",
                     .help = "also warn on stderr about readings the model will misread"},
                    cli::plotOption(
                        "also draw the readings and the V through them into FILE, an SVG "
                        "or\nPNG picture by its name's ending (.svg, .png)"),
                    cli::sizeOption("the picture's size in pixels (default 800x500)"),
                    cli::helpOption(),
                    cli::versionOption(),
                    cli::endOfOptions("end the options; every later argument is a reading")},
        // The readings are numbers: nothing is offered for them.
        .operands = cli::Completion::nothing,
        .helpColumn = 15};
    return table;
}

} // namespace vfocus_calc
