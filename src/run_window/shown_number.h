#pragma once

#include "fit/number_text.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace run_window {

/// A number as the run file writes it: the shortest text that reads back as the same double,
/// with "." whatever the locale.
inline QString numberText(double value)
{
    return QString::fromStdString(fit::numberText(value));
}

/// A number as the table shows it: as the run file writes it when that is short, as a file's
/// readings mostly are, else to five significant digits without an exponent, as a measured
/// width would otherwise show seventeen.
inline QString shownNumber(double value)
{
    const QString exact = numberText(value);
    if (exact.size() <= 8 || !std::isfinite(value) || value == 0)
        return exact;
    const int decimals = std::max(0, 4 - static_cast<int>(std::floor(std::log10(std::abs(value)))));
    QString text = QString::number(value, 'f', std::min(decimals, 12));
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    return text;
}

} // namespace run_window
