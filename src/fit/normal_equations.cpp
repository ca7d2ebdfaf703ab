#include "normal_equations.h"

namespace fit {

Matrix3L symmetricOf(long double n00, long double n01, long double n02, long double n11,
                     long double n12, long double n22)
{
    return {{{n00, n01, n02}, {n01, n11, n12}, {n02, n12, n22}}};
}

} // namespace fit
