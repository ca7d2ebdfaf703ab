#pragma once

#include <QString>

namespace run_window {

/// "1 reading", "2 readings": a count with its noun agreeing, which Qt's "%n" does only through a
/// translation.
inline QString counted(qsizetype count, const QString &one, const QString &many)
{
    return QString::number(count) + u' ' + (count == 1 ? one : many);
}

} // namespace run_window
