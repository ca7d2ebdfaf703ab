/*
 * Turns a written date and time into seconds since 1970-01-01 on the clock as written, with its
 * zone kept beside them. readRunClock walks one view from front to back: digits and skip take a
 * piece off the front only when it matches, and what is left after the time goes whole to
 * readZone. A failure at any step gives no clock at all. The zone's offset is not added to or
 * taken from the seconds.
 */
#include "vfocus_night/run_clock.h"

#include <chrono>

namespace vfocus_night {
namespace {

constexpr double secondsPerDay = 86400;

/// Reads exactly `count` decimal digits at the front of `text`, and drops them.
std::optional<int> digits(std::string_view &text, std::size_t count)
{
    // Checked first, so that the loop never indexes past the end of a short text.
    if (text.size() < count)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    // Done only once all the digits are read, so a failed read leaves the text as it was.
    text.remove_prefix(count);
    return value;
}

/// Drops `c` from the front of `text` if it is there.
bool skip(std::string_view &text, char c)
{
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

/// "Z", "+01:00", "+0100", "+01", " CET" or nothing, into `clock`; false for anything else.
bool readZone(std::string_view zone, RunClock &clock)
{
    if (zone.empty())
        return true;
    if (zone == "Z") {
        clock.utcOffset = 0;
        return true;
    }
    if (zone.front() == ' ') {
        zone.remove_prefix(1);
        // A name is a single word: a lone space is refused, and so is " CET x".
        if (zone.empty() || zone.find(' ') != std::string_view::npos)
            return false;
        clock.zoneName = zone;
        return true;
    }
    const bool behind = zone.front() == '-';
    if (!behind && zone.front() != '+')
        return false;
    zone.remove_prefix(1);
    const std::optional<int> hours = digits(zone, 2);
    std::optional<int> minutes = 0;
    if (!zone.empty()) {
        skip(zone, ':');
        minutes = digits(zone, 2);
    }
    // "+" and "+1" fail for want of hours, "+01:" for want of minutes, and "+01000" for the digit
    // left over.
    if (!hours || !minutes || !zone.empty() || *hours > 23 || *minutes > 59)
        return false;
    // "-03:30" gives 3 * 3600 + 30 * 60 = 12600, kept as -12600.
    const double offset = *hours * 3600.0 + *minutes * 60.0;
    clock.utcOffset = behind ? -offset : offset;
    return true;
}

} // namespace

std::optional<RunClock> readRunClock(std::string_view time)
{
    const std::optional<int> year = digits(time, 4);
    if (!year || !skip(time, '-'))
        return std::nullopt;
    const std::optional<int> month = digits(time, 2);
    if (!month || !skip(time, '-'))
        return std::nullopt;
    const std::optional<int> day = digits(time, 2);
    if (!day || !(skip(time, 'T') || skip(time, ' ')))
        return std::nullopt;
    const std::optional<int> hour = digits(time, 2);
    if (!hour || !skip(time, ':'))
        return std::nullopt;
    const std::optional<int> minute = digits(time, 2);
    if (!minute)
        return std::nullopt;
    double second = 0;
    // The seconds may be left out: "21:04" is read as 21:04:00.
    if (skip(time, ':')) {
        const std::optional<int> whole = digits(time, 2);
        if (!whole)
            return std::nullopt;
        second = *whole;
        if (skip(time, '.')) {
            // Each digit counts a tenth of the one before: ".25" adds 2 * 0.1 and 5 * 0.01.
            double scale = 0.1;
            std::size_t fraction = 0;
            for (; fraction < time.size() && time[fraction] >= '0' && time[fraction] <= '9';
                 ++fraction, scale /= 10)
                second += (time[fraction] - '0') * scale;
            if (fraction == 0)
                return std::nullopt;
            time.remove_prefix(fraction);
        }
    }
    const std::chrono::year_month_day date{std::chrono::year(*year),
                                           std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    // A leap second (":60") is not a clock time a capture program writes.
    if (!date.ok() || *hour > 23 || *minute > 59 || second >= 60)
        return std::nullopt;
    RunClock clock;
    // Days before 1970 count as negative. The second day of 1970 at 00:00:10 gives 1 * 86400 + 10
    // = 86410.
    const double days = static_cast<double>(std::chrono::sys_days(date).time_since_epoch().count());
    clock.clockSeconds = days * secondsPerDay + *hour * 3600.0 + *minute * 60.0 + second;
    // All the text still left must be a zone, so trailing characters refuse the whole time.
    if (!readZone(time, clock))
        return std::nullopt;
    return clock;
}

} // namespace vfocus_night
