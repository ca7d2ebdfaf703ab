#pragma once

#include "errors/message_error.h"

namespace autofocus {

/// An autofocus run that cannot go on: the server, a device or a wait that failed, the run's
/// settings or the focuser's range. The message says what went wrong and, where it helps, what
/// to do.
class Error : public errors::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace autofocus
