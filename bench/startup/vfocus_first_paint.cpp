// The shipped start-up of vfocus, ending at the window's first paint.
#include "app/application_shell.h"

int main(int argc, char **argv)
{
    return app::runVfocus(argc, argv, {.quitAfterFirstPaint = true});
}
