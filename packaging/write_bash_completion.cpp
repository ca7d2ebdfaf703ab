// Writes the bash completion of every program into the file it is given, from the programs'
// tables of options; the build runs it.
#include "cli/bash_completion.h"
#include "vfocus/vfocus_option_table.h"
#include "vfocus_autofocus/autofocus_option_table.h"
#include "vfocus_calc/calc_option_table.h"
#include "vfocus_fit/fit_option_table.h"
#include "vfocus_measure/measure_option_table.h"
#include "vfocus_night/night_option_table.h"
#include "vfocus_run/run_option_table.h"

#include <fstream>
#include <iostream>

int main(int argc, char **argv)
{
    // Exit status 2 marks a wrong call and 1 a failed write, so the build can tell them apart.
    if (argc != 2) {
        std::cerr << "Usage: write_bash_completion FILE\n";
        return 2;
    }
    // Only programs listed here get a completion: a new program needs its table added, along with
    // its include.
    const cli::OptionTable *const tables[] = {&vfocus::vfocusOptionTable(),
                                              &vfocus_calc::calcOptionTable(),
                                              &vfocus_fit::fitOptionTable(),
                                              &vfocus_measure::measureOptionTable(),
                                              &vfocus_night::nightOptionTable(),
                                              &vfocus_run::runOptionTable(),
                                              &vfocus_autofocus::autofocusOptionTable()};
    // A failed open is not tested here; it leaves the stream in a failed state, the write below
    // does nothing, and the flush test reports it.
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << cli::bashCompletion(tables);
    // Flushing forces buffered text out while failure can still be reported.
    if (!out.flush()) {
        std::cerr << "write_bash_completion: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
