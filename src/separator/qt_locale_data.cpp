/*
 * Looks up a named locale's decimal point in Qt's own data.
 */
#include "qt_locale_data.h"

#include <QLocale>
#include <QString>

namespace separator {

std::string qtDecimalPoint(const std::string &name)
{
    return QLocale(QString::fromStdString(name)).decimalPoint().toStdString();
}

} // namespace separator
