// Prints Student's t quantiles for the reference test: each input line "TAIL DEGREES" gives
// the t that P(T > t) = TAIL, to 17 significant digits.

#include "fit/student_t.h"

#include <cstdio>

int main()
{
    double tail = 0;
    double degrees = 0;
    while (std::scanf("%lf %lf", &tail, &degrees) == 2)
        std::printf("%.17g\n", fit::studentTQuantile(tail, degrees));
    return 0;
}
