#pragma once

#include "fit/fit_error.h"

namespace runfile {

/// A run file that cannot be read: the message says what is wrong and what would help; line()
/// is the line it is on, 0 when it is about the whole file. A kind of fit::Error, since a run
/// that cannot be read cannot be fitted either; catching it first tells the two apart.
class Error : public fit::Error {
public:
    using fit::Error::Error;
};

} // namespace runfile
