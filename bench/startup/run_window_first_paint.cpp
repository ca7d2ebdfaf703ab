// The shipped start-up of vfocus-run, ending at the window's first paint; given a run file, it
// opens it and ends at the first paint of its fit.
#include "run_shell/run_shell.h"

int main(int argc, char **argv)
{
    return run_shell::runFocusRun(argc, argv,
                                 {argc > 1 ? run_shell::RunShellOptions::FirstResult
                                           : run_shell::RunShellOptions::FirstPaint});
}
