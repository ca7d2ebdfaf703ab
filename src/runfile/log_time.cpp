/*
 * Reads a local time part by part and writes it back some seconds later. digitsAt() and charAt()
 * share one offset, at, and move it only on success, so the calls must follow the order of the
 * text. The sum is made on chrono's system clock without a time zone, which carries into days,
 * months and years: 2026-12-31 23:59:59.500 and 1 second give 2027-01-01T00:00:00.500.
 */
#include "log_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>

namespace runfile {

namespace {

/// The number of `digits` digits at `at` in `text`, moving `at` past them.
std::optional<int> digitsAt(std::string_view text, std::size_t &at, std::size_t digits)
{
    if (text.size() < at + digits)
        return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        const char c = text[at + i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    at += digits;
    return value;
}

bool charAt(std::string_view text, std::size_t &at, std::string_view any)
{
    if (at >= text.size() || any.find(text[at]) == std::string_view::npos)
        return false;
    ++at;
    return true;
}

} // namespace

std::optional<std::string> localTimeAfter(std::string_view start, double seconds)
{
    using namespace std::chrono;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(seconds >= 0 && seconds <= 1e8))
        return std::nullopt;
    std::size_t at = 0;
    const auto year = digitsAt(start, at, 4);
    const bool dash1 = charAt(start, at, "-");
    const auto month = digitsAt(start, at, 2);
    const bool dash2 = charAt(start, at, "-");
    const auto day = digitsAt(start, at, 2);
    const bool between = charAt(start, at, " T");
    const auto hour = digitsAt(start, at, 2);
    const bool colon1 = charAt(start, at, ":");
    const auto minute = digitsAt(start, at, 2);
    const bool colon2 = charAt(start, at, ":");
    const auto second = digitsAt(start, at, 2);
    if (!year || !dash1 || !month || !dash2 || !day || !between || !hour || !colon1 || !minute ||
        !colon2 || !second)
        return std::nullopt;
    int millisecond = 0;
    if (charAt(start, at, ".")) {
        // Exactly three digits: ".5" is refused here, ".1234" by the length check below.
        const auto fraction = digitsAt(start, at, 3);
        if (!fraction)
            return std::nullopt;
        millisecond = *fraction;
    }
    const year_month_day date{std::chrono::year{*year},
                              std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    // ok() refuses a date such as 30 February. A second of 60, as in a leap second, is let through
    // and carries over: 23:59:60 becomes 00:00:00 of the next day.
    if (at != start.size() || !date.ok() || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    const sys_time<milliseconds> then = sys_days{date} + hours{*hour} + minutes{*minute} +
                                        std::chrono::seconds{*second} + milliseconds{millisecond} +
                                        milliseconds{std::llround(seconds * 1000)};
    const sys_days thenDay = floor<days>(then);
    const year_month_day thenDate{thenDay};
    const hh_mm_ss<milliseconds> clock{then - thenDay};
    char text[32];
    // The milliseconds are written even when start had none: 22:41:07 gives 22:41:07.000.
    std::snprintf(
        text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03d", static_cast<int>(thenDate.year()),
        static_cast<unsigned>(thenDate.month()), static_cast<unsigned>(thenDate.day()),
        static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
        static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return std::string(text);
}

} // namespace runfile
