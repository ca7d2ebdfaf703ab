/*
 * Gets a locale's decimal point from a module loaded at run time; when its entry point returns
 * false, the error text it filled in is thrown as modules::Error.
 */
#include "qt_locale_data.h"

#include "modules/loader.h"

#ifndef VFOCUS_QT_LOCALE_MODULE
#error "VFOCUS_QT_LOCALE_MODULE: the file name of the locale data module"
#endif

namespace separator {

std::string qtDecimalPoint(const std::string &name)
{
    constexpr const char *module = "the locale data module";
    std::string point, error;
    if (!modules::loadEntry<QtDecimalPointEntry>(VFOCUS_QT_LOCALE_MODULE, qtDecimalPointEntryName,
                                                 module)(name, point, error))
        throw modules::Error(std::string(module) + ": " + error);
    return point;
}

} // namespace separator
