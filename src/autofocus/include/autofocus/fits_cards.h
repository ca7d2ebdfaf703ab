#pragma once

#include <optional>
#include <string>

namespace autofocus {

/// The FITS file `fits` with the focuser's position as FOCUSPOS and its temperature, when
/// known, as FOCUSTEM in the primary header: each card written over one of that keyword, or
/// before END, the header growing by a block when END has no room left after it. Throws Error
/// when `fits` has no primary header that ends.
std::string withFocuserCards(std::string fits, long position, std::optional<double> temperature);

} // namespace autofocus
