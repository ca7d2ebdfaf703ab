/*
 * Hands the command line to runVfocus and returns its status.
 */
#include "vfocus/application_shell.h"

int main(int argc, char **argv)
{
    return vfocus::runVfocus(argc, argv);
}
