#include "separator/decimal_separator.h"

#include "qt_locale_data.h"

#include <langinfo.h>
#include <locale.h>

#include <cstdlib>
#include <optional>
#include <string_view>

namespace separator {
namespace {

// POSIX's precedence for the numeric category. Qt's QLocale::system() is not used: it caches its
// first answer for the life of the process, and the separator must follow a settings change.
std::string numericLocaleName()
{
    for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return value;
    }
    return "C";
}

// Whether `text` is exactly one character in well-formed UTF-8: no stray or missing byte, no
// overlong form, no surrogate, nothing beyond U+10FFFF. A byte-order mark is no character.
bool isOneCharacter(std::string_view text)
{
    if (text.empty())
        return false;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    const std::size_t length = lead < 0x80                    ? 1
                               : lead >= 0xc2 && lead <= 0xdf ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    if (length == 0 || text.size() != length)
        return false;
    char32_t codePoint = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80)
            return false;
        codePoint = (codePoint << 6) | (byte(i) & 0x3fu);
    }
    constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    return codePoint >= lowest[length] && codePoint <= 0x10ffff &&
           !(codePoint >= 0xd800 && codePoint <= 0xdfff) && codePoint != 0xfeff;
}

std::string oneCharacterOrPoint(const std::string &text)
{
    return isOneCharacter(text) ? text : ".";
}

// The decimal point of the system's own definition of the locale, the one every other program
// of the session reads (`locale decimal_point`); nothing when that locale is not installed.
// newlocale reads LOCPATH and the locale files afresh at each call. A definition in another
// codeset whose point is not ASCII gives bytes that are not UTF-8, and so ".".
std::optional<std::string> systemDecimalPoint(const std::string &name)
{
    const locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), locale_t{});
    if (locale == locale_t{})
        return std::nullopt;
    std::string point = nl_langinfo_l(RADIXCHAR, locale);
    freelocale(locale);
    return oneCharacterOrPoint(point);
}

} // namespace

std::string readDecimalSeparator()
{
    const std::string name = numericLocaleName();
    if (const std::optional<std::string> point = systemDecimalPoint(name))
        return *point;
    // Qt's own data, for a locale that the system has not generated.
    return oneCharacterOrPoint(qtDecimalPoint(name));
}

} // namespace separator
