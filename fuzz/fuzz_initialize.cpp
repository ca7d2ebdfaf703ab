// Every target's start-up, compiled into each of them (not taken from the support library,
// whose object the linker would not pull in for a symbol that libFuzzer only looks for): the
// process locale is one with a comma separator, which the readers must not listen to.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::useCommaLocale();
    return 0;
}
