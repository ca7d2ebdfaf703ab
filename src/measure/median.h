#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace measure {

/// The median of `values`, which it reorders; the mean of the two middle values for an even
/// count. `values` is not empty.
inline double medianOf(std::vector<double> &values)
{
    const std::size_t middle = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                     values.end());
    const double upper = values[middle];
    if (values.size() % 2 == 1)
        return upper;
    return (*std::max_element(values.begin(),
                              values.begin() + static_cast<std::ptrdiff_t>(middle)) +
            upper) /
           2;
}

} // namespace measure
