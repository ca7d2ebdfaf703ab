#pragma once

#include <QString>

#include <charconv>

namespace runwindow {

/// A number as the run file writes it and the result shows it: the shortest text that reads
/// back as the same double, with "." whatever the locale.
inline QString numberText(double value)
{
    char text[32];
    return QString::fromLatin1(text, std::to_chars(text, text + sizeof text, value).ptr - text);
}

} // namespace runwindow
