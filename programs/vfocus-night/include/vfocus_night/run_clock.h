#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vfocus_night {

/// When a run started, read from the time its source gives, so that runs can be put in order
/// and drawn along a time axis.
struct RunClock {
    /// Seconds from 1970-01-01 00:00 to the time as its clock reads it: its local time, counted
    /// as if that clock were UTC.
    double clockSeconds = 0;
    /// How far its clock is ahead of UTC, in seconds, where the time gives an offset ("+01:00",
    /// "Z"); nothing for a local time, with a zone's name or without one.
    std::optional<double> utcOffset;
    /// The zone's name where the time gives one ("CET"); empty otherwise.
    std::string zoneName;

    /// The time in UTC, for a time with an offset.
    std::optional<double> utcSeconds() const
    {
        return utcOffset ? std::optional(clockSeconds - *utcOffset) : std::nullopt;
    }
    /// What orders runs: the time in UTC where it is known, else the local time.
    double orderSeconds() const { return utcSeconds().value_or(clockSeconds); }
};

/// Reads a run's time as SourceRun::time gives it, "yyyy-MM-ddThh:mm[:ss[.fff…]]" ("T" or a
/// space between date and time), then "Z", an offset ("+01:00", "-0500") or a space and a
/// zone's name ("CET"), or nothing. Nothing when the text is not such a time.
std::optional<RunClock> readRunClock(std::string_view time);

} // namespace vfocus_night
