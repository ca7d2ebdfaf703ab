// The shipped start-up of vfocus-run, ending at the window's first paint; built with
// VFOCUS_BENCH_RUN_FILE, it opens that run file and ends at the first paint of its fit.
#include "run_shell/run_shell.h"

int main(int argc, char **argv)
{
#ifdef VFOCUS_BENCH_RUN_FILE
    char file[] = VFOCUS_BENCH_RUN_FILE;
    char *arguments[] = {argc > 0 ? argv[0] : file, file, nullptr};
    return runshell::runFocusRun(2, arguments, {runshell::RunShellOptions::FirstResult});
#else
    return runshell::runFocusRun(argc, argv, {runshell::RunShellOptions::FirstPaint});
#endif
}
