#pragma once

#include "measure/frame.h"

#include <string>
#include <vector>

namespace measure {

/// The frame in the FITS file at `path`, of `fileBytes` bytes, its pixels held in `pixels`'
/// memory where that is large enough.
Frame readFitsFile(const std::string &path, double fileBytes, std::vector<float> pixels = {});

} // namespace measure
