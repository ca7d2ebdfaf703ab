#include "separator/decimal_separator.h"

#include <QLocale>
#include <QString>

namespace separator {
namespace {

// POSIX's precedence for the numeric category. QLocale::system() is not used: it caches its
// first answer for the life of the process, and the separator must follow a settings change.
QString numericLocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty())
            return value;
    }
    return QStringLiteral("C");
}

} // namespace

std::string readDecimalSeparator()
{
    const QString separator = QLocale(numericLocaleName()).decimalPoint();
    // A separator outside the Basic Multilingual Plane would be one character in two UTF-16 units.
    if (separator.isEmpty() || separator.toUcs4().size() != 1)
        return ".";
    return separator.toStdString();
}

} // namespace separator
