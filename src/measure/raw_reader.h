#pragma once

#include "measure/frame.h"

#include <optional>
#include <string>

namespace measure {

/// The frame in the camera raw file at `path`, of `fileBytes` bytes. Throws Error, also when
/// LibRaw does not take it for a raw file.
Frame readRawFile(const std::string &path, double fileBytes);

} // namespace measure
