#pragma once

#include "errors/message_error.h"

#include <string>

namespace fit {

/// A run that cannot be fitted, or a fit that cannot be made. The message says what is wrong and
/// what would help; line() names the reading it is about (0 for the whole run).
class Error : public errors::LineError {
public:
    using LineError::LineError;
};

} // namespace fit
