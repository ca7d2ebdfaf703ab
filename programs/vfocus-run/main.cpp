/*
 * Hands the command line to runFocusRun and returns its exit status.
 */
#include "vfocus_run/run_shell.h"

int main(int argc, char **argv)
{
    return vfocus_run::runFocusRun(argc, argv);
}
