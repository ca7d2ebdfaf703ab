#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace measure {

/// Reads `count` bytes of the file from `offset` on into `out`; false when the file ends first.
using ByteReader = std::function<bool(std::int64_t offset, std::size_t count, unsigned char *out)>;

} // namespace measure
