/*
 * Turns a run's written time into local clock text: a time with a numeric offset or Z is
 * converted, and one that cannot be converted is cut to the minute and shown as written.
 */
#include "run_window/clock_time.h"

#include "report/run_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <optional>

namespace run_window {
namespace {

/// The offset from UTC in seconds that ends an ISO 8601 time after its seconds and their
/// fraction ("Z", "+01:00", "-0330"); nothing for a zone's name or none.
std::optional<int> offsetOf(const QString &time)
{
    // The date and time to the second take 19 characters, as in 2026-12-19T04:00:00; a shorter
    // time leaves nothing to match and gives no offset.
    qsizetype at = 19;
    if (at < time.size() && time[at] == u'.')
        for (++at; at < time.size() && time[at].isDigit(); ++at) {
        }
    const QString zone = time.mid(at);
    if (zone == QStringLiteral("Z"))
        return 0;
    static const QRegularExpression offset(QStringLiteral("^([+-])(\\d\\d):?(\\d\\d)$"));
    const QRegularExpressionMatch match = offset.match(zone);
    if (!match.hasMatch())
        return std::nullopt;
    const int seconds = match.captured(2).toInt() * 3600 + match.captured(3).toInt() * 60;
    return match.captured(1) == QStringLiteral("-") ? -seconds : seconds;
}

} // namespace

QString clockTime(const runfile::FocusRun &run)
{
    const std::optional<std::string> written = report::runTime(run);
    if (!written)
        return {};
    const QString time = QString::fromStdString(*written);
    const QString asWritten = time.left(16).replace(u'T', u' ');
    const std::optional<int> offset = offsetOf(time);
    if (!offset)
        return asWritten;
    // The offset belongs to the moment itself: 03:00 at +01:00 is 02:00 UTC, which toLocalTime
    // then moves to this computer's zone.
    const QDateTime moment(QDate::fromString(time.left(10), Qt::ISODate),
                           QTime::fromString(time.mid(11, 5), QStringLiteral("HH:mm")),
                           QTimeZone(*offset));
    if (!moment.isValid())
        return asWritten;
    return moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace run_window
