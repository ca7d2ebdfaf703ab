#include "app/application_shell.h"

int main(int argc, char **argv)
{
    return app::runVfocus(argc, argv);
}
