#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace measure {

/// Decodes the first `count` pixels of the tile-compressed image in HDU `hdu` (1 = the primary)
/// of the open file `descriptor` into `pixels`, as CFITSIO reads them into floats (blank pixels
/// NaN), in a decoder process: a fault in CFITSIO's decoders ends that process, not this one.
/// Throws Error naming `file` when the decoder fails or ends.
void decodeCompressedImage(const std::string &file, int descriptor, int hdu, std::size_t count,
                           std::vector<float> &pixels);

} // namespace measure
