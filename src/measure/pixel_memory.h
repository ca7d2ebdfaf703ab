#pragma once

#include <cstddef>
#include <vector>

namespace measure {

/// Makes room for `count` pixels in `pixels`, keeping its memory when that is large enough.
/// New memory of a frame's size is asked to be backed by huge pages where the system has them:
/// a huge page faults in once where pages of 4 kB fault 512 times.
void reservePixels(std::vector<float> &pixels, std::size_t count);

} // namespace measure
