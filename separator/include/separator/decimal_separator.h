#pragma once

#include <string>

namespace separator {

/// The user's decimal separator, read afresh from the environment at each call: the locale named
/// by LC_ALL, else LC_NUMERIC, else LANG (the first that is set and not empty), looked up in Qt's
/// locale data, so no generated system locale is needed. One character in UTF-8; "." when the
/// locale gives none or several.
std::string readDecimalSeparator();

} // namespace separator
