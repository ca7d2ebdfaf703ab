#pragma once

// What the FITS reader and its decoder process say to each other over a socket pair: one request
// and one reply a frame, the request carrying the frame's file and the memory for its pixels as
// descriptors.

#include <cstdint>

namespace measure::decoder {

/// The decoder's end of the socket pair, as the reader starts it.
inline constexpr int socketDescriptor = 3;

/// Decode the image of HDU `hdu` (1 = the primary) of the file sent along, its first `pixels`
/// pixels as floats, blank ones NaN, into the shared memory sent along, within `seconds`.
struct Request {
    std::int32_t hdu = 0;
    std::int32_t seconds = 0;
    std::int64_t pixels = 0;
};

/// CFITSIO's status: 0 when the pixels are in the memory.
struct Reply {
    std::int32_t status = 0;
};

} // namespace measure::decoder
