#pragma once

#include "measure/frame.h"

#include <optional>
#include <string>

namespace measure {

/// The frame in the camera raw file at `path`, of `fileBytes` bytes; nothing when LibRaw does
/// not take it for a raw file.
std::optional<Frame> readRawFile(const std::string &path, double fileBytes);

} // namespace measure
