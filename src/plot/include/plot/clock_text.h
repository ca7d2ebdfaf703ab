#pragma once

#include <string>

namespace plot {

/// The date of `seconds` from 1970-01-01 00:00, "2026-12-18", as a time axis writes it.
std::string dateText(double seconds);

} // namespace plot
