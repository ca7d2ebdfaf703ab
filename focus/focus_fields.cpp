/*
 * Maps a focus input field to its caption, a view of a string literal; a value matching no case
 * gives an empty view.
 */
#include "focus/focus_fields.h"

namespace focus {

std::string_view focusFieldCaption(TFocusField field)
{
    switch (field) {
    case TFocusField::edPos1: return "Distance 1";
    case TFocusField::edPos2: return "Distance 2";
    case TFocusField::edPos3: return "Distance 3";
    case TFocusField::edFWHM1: return "FWHM 1";
    case TFocusField::edFWHM2: return "FWHM 2";
    case TFocusField::edFWHM3: return "FWHM 3";
    }
    return {};
}

} // namespace focus
