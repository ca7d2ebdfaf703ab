#pragma once

#include <cstddef>
#include <vector>

namespace measure {

/// Makes room for `count` pixels in `pixels`, keeping its memory when that is large enough.
/// New memory of a frame's size is asked to be backed by huge pages where the system has them:
/// in pages of 4 kB the first 12-megapixel frame a worker reads takes 12 000 page faults, in
/// huge pages a few hundred.
void reservePixels(std::vector<float> &pixels, std::size_t count);

} // namespace measure
