#pragma once

#include "errors/message_error.h"

#include <string>

namespace night {

/// Runs the night's fit cannot use, or a reference filter none of them was made in. The message
/// says what is wrong and what would help.
class Error : public errors::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace night
