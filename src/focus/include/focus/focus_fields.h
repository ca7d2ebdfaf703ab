#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace focus {

/// The six input fields, in the order in which they are examined for emptiness: the three
/// positions ("Distance" column), then the three widths ("FWHM" column).
enum class TFocusField { edPos1, edPos2, edPos3, edFWHM1, edFWHM2, edFWHM3 };

inline constexpr std::array<TFocusField, 6> allFocusFields{
    TFocusField::edPos1,  TFocusField::edPos2,  TFocusField::edPos3,
    TFocusField::edFWHM1, TFocusField::edFWHM2, TFocusField::edFWHM3};

/// The same fields row by row, as they are laid out and typed: Distance 1, FWHM 1, Distance 2 ...
inline constexpr std::array<TFocusField, 6> focusFieldsByRow{
    TFocusField::edPos1,  TFocusField::edFWHM1, TFocusField::edPos2,
    TFocusField::edFWHM2, TFocusField::edPos3,  TFocusField::edFWHM3};

/// The captions of the window's two columns: the positions under "Distance", the widths under
/// "FWHM".
inline constexpr std::string_view positionColumnCaption = "Distance";
inline constexpr std::string_view widthColumnCaption = "FWHM";

/// The field's name as the user sees it in the window's layout: its column's caption and its
/// row, "Distance 1" ... "FWHM 3".
std::string_view focusFieldCaption(TFocusField field);

/// One text per field, indexed by TFocusField, exactly as the field holds it.
class TFocusTexts {
public:
    std::string &operator[](TFocusField field) { return texts_[static_cast<std::size_t>(field)]; }
    const std::string &operator[](TFocusField field) const
    {
        return texts_[static_cast<std::size_t>(field)];
    }

private:
    std::array<std::string, 6> texts_;
};

} // namespace focus
