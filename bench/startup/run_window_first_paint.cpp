// The shipped start-up of vfocus-run, ending at the window's first paint; given a run file, it
// opens it and ends at the first paint of its fit.
#include "run_shell/run_shell.h"

int main(int argc, char **argv)
{
    return runshell::runFocusRun(argc, argv,
                                 {argc > 1 ? runshell::RunShellOptions::FirstResult
                                           : runshell::RunShellOptions::FirstPaint});
}
