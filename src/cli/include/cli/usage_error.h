#pragma once

#include "errors/message_error.h"

#include <string>

namespace cli {

/// A command line the program cannot run: an unknown or repeated option, a missing value, a value
/// that cannot be used, the wrong number of operands. The message is complete and without the
/// program's name; the program prints it before its synopsis and exits with status 2.
class UsageError : public errors::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace cli
