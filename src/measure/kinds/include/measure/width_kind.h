#pragma once

namespace measure {

/// The star width a run of frames is made of.
enum class WidthKind { hfr, fwhm };

/// "hfr" or "fwhm", as the options and the JSON name the kind.
const char *widthKindName(WidthKind kind) noexcept;

} // namespace measure
