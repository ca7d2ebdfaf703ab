#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace runfile {

/// `start`, a local time written "yyyy-MM-dd hh:mm:ss.zzz" (the milliseconds may be left out,
/// and a "T" may stand for the space), `seconds` later, in ISO 8601: "2026-12-18T22:41:07.123".
/// Nothing when `start` is not such a time or `seconds` is not between 0 and 10^8. The clock
/// is taken to run evenly: a change to or from summer time between the two is not seen.
std::optional<std::string> localTimeAfter(std::string_view start, double seconds = 0);

} // namespace runfile
