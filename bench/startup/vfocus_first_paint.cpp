// The shipped start-up of vfocus, ending at the window's first paint.
#include "vfocus/application_shell.h"

int main(int argc, char **argv)
{
    return vfocus::runVfocus(argc, argv, {.quitAfterFirstPaint = true});
}
