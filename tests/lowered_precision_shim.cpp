// Preloaded into a program (LD_PRELOAD), this leaves the x87 unit as a careless library might: a
// 53-bit significand in place of the 64-bit one.

#include <fpu_control.h>

namespace {

[[gnu::constructor]] void lowerThePrecision()
{
    fpu_control_t word = 0;
    _FPU_GETCW(word);
    word = static_cast<fpu_control_t>((word & ~_FPU_EXTENDED) | _FPU_DOUBLE);
    _FPU_SETCW(word);
}

} // namespace
