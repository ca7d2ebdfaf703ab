#pragma once

#include <string>

namespace measure {

/// CFITSIO's text for `status`. CFITSIO also queues detail messages of its own; they are not
/// thread-local state that another frame could read, but they would pile up: they are dropped.
std::string cfitsioMessage(int status);

} // namespace measure
