#pragma once

#include <string>

// The one place the reader asks Qt: its locale data, for a locale the system has not generated.
// A program gets it linked in (qt_locale_data.cpp, for programs that link Qt anyway) or from the
// module that wraps it (qt_locale_module.cpp), loaded only when it is needed
// (qt_locale_loader.cpp).

namespace separator {

/// The decimal point that Qt's locale data gives for the locale named `name`, in UTF-8.
std::string qtDecimalPoint(const std::string &name);

/// The module's entry point: qtDecimalPoint, with false and the error's message in place of an
/// exception, which is not to cross the module's boundary.
using QtDecimalPointEntry = bool(const std::string &name, std::string &point,
                                 std::string &error) noexcept;
inline constexpr const char *qtDecimalPointEntryName = "vfocus_qt_decimal_point";

} // namespace separator
