/*
 * Refuses every call with std::runtime_error, whatever run or folder it gets.
 */
#include "annotate.h"

#include <stdexcept>

namespace cli {

void annotateFrames(const FrameRun &, const std::string &)
{
    throw std::runtime_error("--annotate is not available yet");
}

} // namespace cli
