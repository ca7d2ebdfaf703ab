#include "vfocus_calc/calc_option_table.h"

namespace cli {

const OptionTable &calcOptionTable()
{
    static const OptionTable table{
        .program = "vfocus-calc",
        .options = {jsonOption(
                        "print the result, or what went wrong, as one JSON object on stdout"),
                    {.name = "--check",
                     .help = "also warn on stderr about readings the model will misread"},
                    plotOption("also draw the readings and the V through them into FILE, an SVG "
                               "or\nPNG picture by its name's ending (.svg, .png)"),
                    sizeOption("the picture's size in pixels (default 800x500)"),
                    helpOption(),
                    versionOption(),
                    endOfOptions("end the options; every later argument is a reading")},
        // The readings are numbers: nothing is offered for them.
        .operands = Completion::nothing,
        .helpColumn = 15};
    return table;
}

} // namespace cli
