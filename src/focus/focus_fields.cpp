/*
 * Builds the captions once, at the first call, and returns views into that static storage, which
 * lasts until program exit.
 */
#include "focus/focus_fields.h"

namespace focus {

std::string_view focusFieldCaption(TFocusField field)
{
    static const std::array<std::string, allFocusFields.size()> captions = [] {
        std::array<std::string, allFocusFields.size()> named;
        // Relies on TFocusField's order: index 1 becomes "Distance 2", index 4 "FWHM 2".
        for (std::size_t i = 0; i < 3; ++i) {
            named[i] = std::string(positionColumnCaption) + " " + std::to_string(i + 1);
            named[i + 3] = std::string(widthColumnCaption) + " " + std::to_string(i + 1);
        }
        return named;
    }();
    return captions[static_cast<std::size_t>(field)];
}

} // namespace focus
