#include "separator/decimal_separator.h"

#include <QLocale>
#include <QString>

#include <langinfo.h>
#include <locale.h>

#include <optional>
#include <string_view>

namespace separator {
namespace {

// POSIX's precedence for the numeric category. QLocale::system() is not used: it caches its
// first answer for the life of the process, and the separator must follow a settings change.
std::string numericLocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return value.toStdString();
    }
    return "C";
}

// The text when it is exactly one character in UTF-8, else ".".
std::string oneCharacterOrPoint(const std::string &text)
{
    const QString decoded = QString::fromUtf8(text);
    if (decoded.toUcs4().size() != 1 || decoded.toStdString() != text)
        return ".";
    return text;
}

// The decimal point of the system's own definition of the locale, the one every other program
// of the session reads (`locale decimal_point`); nothing when that locale is not installed.
// newlocale reads LOCPATH and the locale files afresh at each call. A definition in another
// codeset whose point is not ASCII gives bytes that are not UTF-8, and so ".".
std::optional<std::string> systemDecimalPoint(const std::string &name)
{
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), locale_t{});
    if (locale == locale_t{})
        return std::nullopt;
    std::string point = nl_langinfo_l(RADIXCHAR, locale);
    freelocale(locale);
    return oneCharacterOrPoint(point);
}

} // namespace

std::string readDecimalSeparator()
{
    const std::string name = numericLocaleName();
    if (const std::optional<std::string> point = systemDecimalPoint(name))
        return *point;
    // Qt's own data, for a locale that the system has not generated. A separator outside the
    // Basic Multilingual Plane would be one character in two UTF-16 units.
    return oneCharacterOrPoint(QLocale(QString::fromStdString(name)).decimalPoint().toStdString());
}

} // namespace separator
