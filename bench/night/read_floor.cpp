// The floor vfocus-night is held to: the same files read by the same reader into the night's
// runs, their number printed, and nothing fitted.

#include "vfocus_night/night_sources.h"

#include <cstddef>
#include <cstdio>

int main(int argc, char **argv)
{
    std::size_t runs = 0;
    for (int i = 1; i < argc; ++i)
        runs += vfocus_night::readSource(argv[i]).runs.size();
    std::printf("%zu runs\n", runs);
    return 0;
}
