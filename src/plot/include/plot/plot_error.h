#pragma once

#include "errors/message_error.h"

#include <string>

namespace plot {

/// Why a plot could not be made: a bad file name or size, a figure that cannot be drawn, or a
/// file that cannot be written. The message is complete and names the file where there is one.
class Error : public errors::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace plot
