/* The least a program can do for vfocus-calc's task: read three positions and three widths from
 * its arguments, apply the V model in double arithmetic, and print best focus and the
 * uncertainty. Plain C on the C library alone, with no checks of the readings: the floor that
 * vfocus-calc's start-up is measured against. */
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc != 7)
        return 2;
    const double p1 = (double)strtol(argv[1], NULL, 10), f1 = strtod(argv[2], NULL);
    const double p2 = (double)strtol(argv[3], NULL, 10), f2 = strtod(argv[4], NULL);
    const double p3 = (double)strtol(argv[5], NULL, 10), f3 = strtod(argv[6], NULL);
    const double slope = (p2 - p1) / (f1 - f2);
    const double lowSideZero = p1 + f1 * slope, highSideZero = p3 - f3 * slope;
    printf("Best focus: %d\nUncertainty: %d\n", (int)((lowSideZero + highSideZero) / 2),
           (int)(lowSideZero - highSideZero));
    return 0;
}
