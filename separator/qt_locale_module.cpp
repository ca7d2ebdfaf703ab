// The locale data module: Qt's decimal point behind a plain entry point, loaded with dlopen by
// programs that link no Qt of their own.
#include "qt_locale_data.h"

#include <exception>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool
vfocus_qt_decimal_point(const std::string &name, std::string &point, std::string &error) noexcept
{
    try {
        point = separator::qtDecimalPoint(name);
        return true;
    } catch (const std::exception &failure) {
        try {
            error = failure.what();
        } catch (...) {
        }
    }
    return false;
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_qt_decimal_point), separator::QtDecimalPointEntry>);
