#pragma once

#include "measure/frame.h"

#include <string>

namespace measure {

/// The frame in the FITS file at `path`, of `fileBytes` bytes.
Frame readFitsFile(const std::string &path, double fileBytes);

} // namespace measure
