#include "run_shell/run_shell.h"

int main(int argc, char **argv)
{
    return runshell::runFocusRun(argc, argv);
}
