#pragma once

#include <string>

namespace separator {

/// The user's decimal separator, read afresh from the environment at each call, for the locale
/// named by LC_ALL, else LC_NUMERIC, else LANG (the first that is set and not empty): the
/// decimal point of the system's definition of that locale when it is installed, the one every
/// other program of the session reads; Qt's locale data when it is not, so that a locale the
/// system has not generated still gives its separator. One character in UTF-8; "." when the
/// locale gives none or several.
///
/// Two libraries provide it: vfocus_separator links Qt, for programs that link it anyway;
/// vfocus_separator_on_demand loads Qt's locale data as a module only when the system lacks the
/// locale, and throws modules::Error when that module cannot be loaded.
std::string readDecimalSeparator();

} // namespace separator
