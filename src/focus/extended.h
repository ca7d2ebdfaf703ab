#pragma once

#include "focus/errors.h"

#include <cmath>
#include <limits>

// The estimate and the width reader work at the precision of the x87 extended format: a 64-bit
// significand and a 15-bit exponent. On x86-64 Linux that is `long double`; elsewhere it is
// usually plain double or a 113-bit quad, both of which would change results in their last bits.
static_assert(std::numeric_limits<long double>::digits == 64 &&
                  std::numeric_limits<long double>::max_exponent == 16384 &&
                  std::numeric_limits<long double>::has_denorm == std::denorm_present,
              "vfocus needs long double to be the x87 extended format (64-bit significand, "
              "15-bit exponent), as GCC and Clang give it on x86 and x86-64");

namespace focus {

using Extended = long double;

/// Rounds an intermediate extended value to double, the way the value is stored into a field:
/// a result that no longer fits the double range is an overflow, a value that is not a number
/// is an invalid operation. Values too small for a double quietly become denormal or zero.
inline double storeAsDouble(Extended value)
{
    if (std::isnan(value))
        throw EInvalidOp();
    const double stored = static_cast<double>(value);
    if (std::isinf(stored) && !std::isinf(value))
        throw EOverflow();
    return stored;
}

} // namespace focus
