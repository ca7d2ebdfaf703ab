/*
 * Holds the one table of vfocus-measure's options, which parseMeasureOptions reads the arguments
 * against and measureHelpText prints its option list from, so that parsing and help agree.
 */
#include "vfocus_measure/measure_option_table.h"

#include "cli/position_options.h"
#include "cli/width_option.h"

namespace vfocus_measure {

const cli::OptionTable &measureOptionTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for callers. The designated initialisers have to follow the order in which the members
    // are declared, and a member left out, such as .completion for --saturation, keeps its
    // default. The help texts carry their own line breaks, so a reworded one has to be broken by
    // hand. The synopsis in measure_options.cpp is written separately and needs the same change
    // when an option is added or renamed.
    static const cli::OptionTable table{
        .program = "vfocus-measure",
        .options = {cli::widthOption("the width: the half-flux radius (default), or the FWHM of a\n"
                                     "fitted Moffat profile, both in pixels"),
                    cli::positionsOption(),
                    cli::positionFromNameOption(),
                    {.name = "--saturation",
                     .value = "ADU",
                     .help = "the level at and above which a pixel is saturated, in place of\n"
                             "the header's SATURATE and of a pile-up found in the data"},
                    cli::jsonOption("every figure of every frame as one JSON object"),
                    {.name = "--stars",
                     .value = "FILE.csv",
                     .help = "also write every star's measurements into FILE.csv",
                     .completion = cli::Completion::files},
                    {.name = "--annotate",
                     .value = "DIR",
                     .help = "also draw each frame into DIR/NAME.png (NAME: the frame's file\n"
                             "name without its ending), scaled down to 1600 pixels a side at\n"
                             "most, with its measured stars circled in green and its rejected\n"
                             "ones in red, with the reason's letter: S saturated, E at the\n"
                             "edge, B blended, T too small (hot pixels, cosmic rays), F too\n"
                             "faint, X extended (galaxies)",
                     .completion = cli::Completion::folders},
                    cli::helpOption(),
                    cli::versionOption(),
                    cli::endOfOptions("end the options; every later argument is a frame")},
        .operands = cli::Completion::files,
        .helpColumn = 24};
    return table;
}

} // namespace vfocus_measure
