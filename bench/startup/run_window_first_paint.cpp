// The shipped start-up of vfocus-run, ending at the window's first paint; given a run file, it
// opens it and ends at the first paint of its fit.
#include "vfocus_run/run_shell.h"

int main(int argc, char **argv)
{
    return vfocus_run::runFocusRun(argc, argv,
                                   {argc > 1 ? vfocus_run::RunShellOptions::FirstResult
                                             : vfocus_run::RunShellOptions::FirstPaint});
}
