#include "run_shell/run_shell.h"

int main(int argc, char **argv)
{
    return run_shell::runFocusRun(argc, argv);
}
