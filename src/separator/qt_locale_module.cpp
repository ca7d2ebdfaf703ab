// The locale data module: Qt's decimal point behind a plain entry point, loaded with dlopen by
// programs that link no Qt of their own.
#include "qt_locale_data.h"

#include "modules/loader.h"

#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool
vfocus_qt_decimal_point(const std::string &name, std::string &point, std::string &error) noexcept
{
    return modules::withErrorText(error, [&] { point = separator::qtDecimalPoint(name); });
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_qt_decimal_point), separator::QtDecimalPointEntry>);
