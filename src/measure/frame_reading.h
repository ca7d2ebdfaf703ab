#pragma once

#include "measure/frame.h"

#include <string>
#include <vector>

namespace measure {

/// readFrame, holding the pixels in `pixels`' memory where that is large enough: a worker that
/// measures one frame after another gives each the memory of the one before.
Frame readFrameInto(const std::string &path, std::vector<float> pixels);

} // namespace measure
