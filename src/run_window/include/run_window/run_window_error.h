#pragma once

#include "errors/message_error.h"

#include <string>

namespace run_window {

/// What the run window cannot do as asked, such as open a run file together with frames. The
/// message is complete and names the file it is about.
class Error : public errors::MessageError {
public:
    using MessageError::MessageError;
};

} // namespace run_window
