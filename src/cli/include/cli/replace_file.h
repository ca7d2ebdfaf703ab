#pragma once

#include "errors/message_error.h"

#include <string>
#include <string_view>

namespace cli {

/// A file a program writes that could not be written: "cannot write FILE: REASON".
class FileWriteError : public errors::MessageError {
public:
    using MessageError::MessageError;
};

/// Writes `content` into the file at `path`, through its links: into a new file beside it,
/// synced and renamed over it, so that the old file stays whole until the new one is, and no
/// new file is left when writing fails. The file keeps its permissions, and a link stays a
/// link. A device, a pipe or a descriptor's link (/dev/null, /dev/stdout) has no file to put
/// another in the place of, and is written directly. Throws FileWriteError.
void replaceFile(const std::string &path, std::string_view content);

} // namespace cli
